/*
 * Paints a rounded panel from its stored Look, the fill first and the border over it. Replacing
 * the Look schedules a repaint.
 */
#include "app/ui/Card.hpp"

#include "app/ui/Theme.hpp"

#include <QPainter>
#include <QPainterPath>

namespace bramlet {

namespace {

// The stroke of a card's border, as the screens draw it: one point, inside the edge.
constexpr qreal cardStrokeWidth = 1.0;
constexpr double cardBorderOpacity = 0.08;

} // namespace

Card::Look Card::controlBackground() {
    return {std::nullopt, 1.0, Tint::primary, cardBorderOpacity, 8};
}

Card::Look Card::tinted(Tint tint, double fillOpacity, double strokeOpacity) {
    // A stroke opacity of 0 leaves the stroke absent, so paintEvent skips the border instead of
    // drawing an invisible one.
    return {tint, fillOpacity, strokeOpacity > 0 ? std::optional(tint) : std::nullopt,
            strokeOpacity, 8};
}

Card::Card(Look look, QWidget* parent) : QFrame(parent), look_(look) {}

void Card::setLook(Look look) {
    look_ = look;
    update();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    QPainterPath outline;
    outline.addRoundedRect(shape, look_.radius, look_.radius);
    const QColor fill =
        look_.fill ? Theme::color(*look_.fill, look_.fillOpacity) : palette().color(QPalette::Base);
    painter.fillPath(outline, fill);
    if (look_.stroke) {
        // A pen is centred on its path, so the path moves in by half the stroke. A card 100 wide
        // with radius 8 gets a path 99 wide with radius 7.5, and the border's outer edge meets the
        // fill's.
        const qreal half = cardStrokeWidth / 2;
        QPainterPath inner;
        inner.addRoundedRect(shape.adjusted(half, half, -half, -half), look_.radius - half,
                             look_.radius - half);
        painter.strokePath(inner,
                           QPen(Theme::color(*look_.stroke, look_.strokeOpacity), cardStrokeWidth));
    }
}

} // namespace bramlet
