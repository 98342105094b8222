/*
 * Keeps a pill's content and the look derived from it, and reports its size to the layout. Changes
 * of content or palette rebuild what depends on them, then ask for a repaint. Measuring and
 * painting both go through pillSize and paintPill with the same look_, so the hint matches what is
 * drawn. A fixed look, when there is one, takes precedence over the content's tint.
 */
#include "app/ui/PillBadge.hpp"

#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace bramlet {

PillBadge::PillBadge(QString text, Tint tint, std::optional<QString> systemImage, QWidget* parent)
    : PillBadge(PillContent{std::move(text), tint, std::move(systemImage)}, parent) {}

PillBadge::PillBadge(const PillContent& content, QWidget* parent)
    : QWidget(parent), content_(content) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshLook();
    contentChanged();
}

// The secondary tint only fills the field; refreshLook() uses the fixed look instead.
PillBadge::PillBadge(const QString& text, PillLook look, QWidget* parent)
    : QWidget(parent), content_{text, Tint::secondary, std::nullopt}, fixedLook_(std::move(look)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshLook();
    contentChanged();
}

void PillBadge::setContent(const PillContent& content) {
    if (content == content_) {
        return;
    }
    const bool tintChanged = content.tint != content_.tint;
    content_ = content;
    // The look depends on the content's tint alone, so new text or a new symbol keeps it.
    if (tintChanged) {
        refreshLook();
    }
    contentChanged();
}

void PillBadge::contentChanged() {
    setProperty(Symbols::property, content_.symbol.value_or(QString()));
    setAccessibleName(content_.text);
    updateGeometry();
    update();
}

void PillBadge::refreshLook() {
    look_ = fixedLook_ ? *fixedLook_ : PillLook::tinted(Theme::color(content_.tint));
}

void PillBadge::setElidesWhenNarrow(bool elides) {
    elidesWhenNarrow_ = elides;
    // Maximum lets the layout shrink the badge below its hint but not stretch it.
    setSizePolicy(elides ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QString PillBadge::shownText() const {
    if (!elidesWhenNarrow_ || width() >= sizeHint().width()) {
        return content_.text;
    }
    const QString symbol = content_.symbol.value_or(QString());
    // Measuring the pill with empty text gives the width taken by padding, symbol and gap. At 80
    // wide with 14 of padding and no symbol, 66 remain for the text.
    const qreal room = width() - pillSize(look_, QString(), symbol).width();
    return QFontMetricsF(look_.font).elidedText(content_.text, Qt::ElideRight, std::max(0.0, room));
}

QSize PillBadge::sizeHint() const {
    const QSizeF size = pillSize(look_, content_.text, content_.symbol.value_or(QString()));
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize PillBadge::minimumSizeHint() const {
    if (!elidesWhenNarrow_) {
        return sizeHint();
    }
    // Room for the symbol and a few characters of the text.
    const QString start = content_.text.left(3) + QStringLiteral("…");
    const QSizeF size = pillSize(look_, start, content_.symbol.value_or(QString()));
    // For a very short text the three characters and ellipsis may be wider than the text itself;
    // the minimum must not exceed the hint.
    return sizeHint().boundedTo(
        {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))});
}

void PillBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString text = shownText();
    const QSizeF size = pillSize(look_, text, content_.symbol.value_or(QString()));
    // Vertically centred in whatever height the layout gives.
    paintPill(painter, QPointF(0, std::floor((height() - size.height()) / 2)), look_, text,
              content_.symbol.value_or(QString()));
}

void PillBadge::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        // Looks hold finished colours, so after a palette change the tag has to be built again;
        // refreshLook() alone would copy the old ones.
        if (fixedLook_) {
            fixedLook_ = PillLook::tag();
        }
        refreshLook();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace bramlet
