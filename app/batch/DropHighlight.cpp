/*
 * Paints a tinted, dashed frame over its whole area and centres a capsule with a symbol and a text
 * inside it. The capsule is a child widget placed by the layout, while the frame is drawn in
 * paintEvent; both keep the same inset from the edge. The text starts empty and comes in through
 * setText, which also rounds the capsule to fit.
 */
#include "app/batch/DropHighlight.hpp"

#include "app/ui/Card.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr double fillOpacity = 0.08;
// The dash lengths are divided by this width, so changing it alters the thickness but not the
// length of the dashes.
constexpr qreal frameWidth = 2.5;
constexpr qreal cornerRadius = 12;
constexpr int inset = 10;

} // namespace

DropHighlight::DropHighlight(QWidget* parent) : QWidget(parent) {
    setObjectName("dropHighlight");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    capsule_ = new Card(Card::controlBackground(), this);
    capsule_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QVBoxLayout(capsule_);
    row->setContentsMargins(16, 10, 16, 10);
    auto* label = ScreenParts::symbolLabel("plus.circle.fill", {}, TextStyle::headline,
                                           Tint::accent, std::nullopt, capsule_);
    ScreenParts::setTint(label->textLabel(), Tint::primary);
    label_ = label->textLabel();
    label_->setObjectName("dropHighlightText");
    row->addWidget(label);
    stack->addWidget(capsule_, 0, Qt::AlignCenter);
}

void DropHighlight::setText(const QString& text) {
    label_->setText(text);
    // A capsule: half its height as the corner.
    Card::Look look = Card::controlBackground();
    // The size hint is used because the layout may not have resized the capsule to the new text
    // yet; the Fixed size policy makes the hint its final height. A hint of 36 gives a radius of
    // 18.
    look.radius = capsule_->sizeHint().height() / 2.0;
    capsule_->setLook(look);
}

QString DropHighlight::text() const {
    return label_->text();
}

void DropHighlight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the path moves in by another half line: 10 + 1.25 =
    // 11.25, which leaves the outer edge of the line at 10.
    const qreal half = frameWidth / 2;
    const QRectF frame =
        QRectF(rect()).adjusted(inset + half, inset + half, -inset - half, -inset - half);
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::color(Tint::accent, fillOpacity));
    QPen pen(Theme::color(Tint::accent), frameWidth);
    // Dashes of 8 points with gaps of 6, in units of the line width.
    pen.setDashPattern({8 / frameWidth, 6 / frameWidth});
    painter.strokePath(shape, pen);
}

} // namespace bramlet
