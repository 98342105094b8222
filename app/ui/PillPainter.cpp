/*
 * Builds the two looks and measures and draws a pill from one. paintPill takes its outline from
 * pillSize, so a widget sized by the same call with the same arguments fits the drawing exactly.
 * Inside the padding the symbol comes first, then the gap, then the text. Sizes follow the look's
 * font.
 */
#include "app/ui/PillPainter.hpp"

#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace bramlet {

namespace {

// A symbol is a square of 85 % of the line height: a height of 14 gives 11.9, rounded to 12.
qreal symbolSide(const PillLook& look) {
    return std::round(QFontMetricsF(look.font).height() * 0.85);
}

} // namespace

PillLook PillLook::tinted(const QColor& tint) {
    PillLook look;
    look.foreground = tint;
    look.fill = tint;
    // Multiplying by the tint's own alpha keeps a translucent tint translucent in fill and border
    // alike.
    look.fill.setAlphaF(tint.alphaF() * static_cast<float>(Theme::Opacity::pillFill));
    look.stroke = tint;
    look.stroke.setAlphaF(tint.alphaF() * static_cast<float>(Theme::Opacity::pillStroke));
    look.padding = QMarginsF(7, 2.5, 7, 2.5);
    look.font = TextStyles::font(TextStyle::caption2, QFont::DemiBold);
    return look;
}

// The stroke is left invalid, which paintPill takes as no border.
PillLook PillLook::tag() {
    PillLook look;
    look.foreground = Theme::color(Tint::secondary);
    look.fill = Theme::color(Tint::primary, Theme::Opacity::subtleFill);
    look.cornerRadius = 4;
    look.padding = QMarginsF(6, 2, 6, 2);
    look.font = TextStyles::font(TextStyle::caption2, QFont::Medium, TextStyles::monospaced);
    return look;
}

QSizeF pillSize(const PillLook& look, const QString& text, const QString& symbol) {
    const QFontMetricsF metrics(look.font);
    // A text 40 wide with a symbol of 12, a gap of 4 and padding of 7 on both sides makes 70.
    // Without a symbol the gap goes too.
    qreal width = metrics.horizontalAdvance(text);
    if (!symbol.isEmpty()) {
        width += symbolSide(look) + look.spacing;
    }
    return {std::ceil(width + look.padding.left() + look.padding.right()),
            std::ceil(metrics.height() + look.padding.top() + look.padding.bottom())};
}

void paintPill(QPainter& painter, const QPointF& topLeft, const PillLook& look, const QString& text,
               const QString& symbol) {
    const QSizeF size = pillSize(look, text, symbol);
    const QRectF shape(topLeft, size);
    const qreal radius = look.cornerRadius < 0 ? size.height() / 2 : look.cornerRadius;

    // Saved and restored so the caller's font, pen and render hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(shape, radius, radius);
    painter.fillPath(outline, look.fill);
    if (look.stroke.isValid()) {
        // A pen is centred on its path, so the path moves in by half the stroke width; the radius
        // shrinks equally to keep the corners parallel to the outline.
        const qreal half = look.strokeWidth / 2;
        QPainterPath inner;
        inner.addRoundedRect(shape.adjusted(half, half, -half, -half), radius - half,
                             radius - half);
        painter.strokePath(inner, QPen(look.stroke, look.strokeWidth));
    }

    qreal x = shape.left() + look.padding.left();
    const QRectF content = shape.marginsRemoved(look.padding);
    if (!symbol.isEmpty()) {
        const qreal side = symbolSide(look);
        Symbols::paint(painter, QRectF(x, content.center().y() - side / 2, side, side), symbol,
                       look.foreground);
        // The text starts after symbol and gap, and its rectangle ends at the right padding.
        x += side + look.spacing;
    }
    painter.setFont(look.font);
    painter.setPen(look.foreground);
    painter.drawText(QRectF(x, content.top(), content.right() - x, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

} // namespace bramlet
