// Capsules and tags with an optional symbol and a short text, drawn with QPainter. The status
// badges of both screens are widgets around this.
//
//   const PillLook look = PillLook::tinted(Theme::color(Tint::green));   // a status pill
//   const QSizeF size = pillSize(look, "Verified (3)", "checkmark.circle.fill");
//   paintPill(painter, QPointF(0, 0), look, "Verified (3)", "checkmark.circle.fill");
//
// An empty symbol name draws the text alone inside the same padding.
#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPointF;

namespace bramlet {

struct PillLook {
    QColor foreground; // symbol and text
    QColor fill;
    QColor stroke; // invalid: no border; the border lies wholly inside the shape
    qreal strokeWidth = 0.5;
    qreal cornerRadius = -1; // negative: a capsule (half the height)
    QMarginsF padding;
    QFont font;
    qreal spacing = 4; // between symbol and text

    // A status pill: the tint on 13 % of itself, a 0.5-point border of 25 %, caption 2 semibold,
    // 7 points of padding left and right and 2.5 above and below.
    static PillLook tinted(const QColor& tint);
    // A neutral tag: secondary caption 2 monospaced medium text on the primary colour at 6 %,
    // corners of 4 points, 6 points of padding left and right and 2 above and below.
    static PillLook tag();
};

QSizeF pillSize(const PillLook& look, const QString& text, const QString& symbol = {});
void paintPill(QPainter& painter, const QPointF& topLeft, const PillLook& look, const QString& text,
               const QString& symbol = {});

} // namespace bramlet
