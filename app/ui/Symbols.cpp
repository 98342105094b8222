/*
 * Draws named symbols from vector shapes and delivers them as pixmaps, icons or labels. A registry
 * built on first use maps each name to a function that paints on a Canvas in unit coordinates.
 * pixmap() runs that function on a transparent image sized for the primary screen's pixel ratio,
 * and the other drawing entry points rest on pixmap(). Inside a drawing function the order of
 * calls matters, because a knock erases what has been painted so far and leaves later strokes
 * alone.
 */
#include "app/ui/Symbols.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>
#include <functional>
#include <map>

namespace bramlet::Symbols {

namespace {

// Draws in a unit square (0..1 both ways) scaled to the icon's size. Marks are stroked or filled
// in the symbol's colour; `knock` clears a shape out of what is drawn, for the glyph inside a
// filled container.
class Canvas {
public:
    // Keeps a reference to the painter, which must outlive the canvas. The size is in image
    // pixels, not logical units.
    Canvas(QPainter& painter, qreal size, QColor color) : p_(painter), s_(size), color_(color) {}

    QPointF at(qreal x, qreal y) const { return {x * s_, y * s_}; }
    QRectF box(qreal x, qreal y, qreal w, qreal h) const {
        return {x * s_, y * s_, w * s_, h * s_};
    }
    // The path is scaled instead of the painter, so pen widths need their own factor: a width of
    // 0.085 on a 32 pixel image becomes a pen of 2.72 pixels.
    QPainterPath scaled(const QPainterPath& unit) const {
        QTransform t;
        t.scale(s_, s_);
        return t.map(unit);
    }

    // Each drawing method sets mode, pen and brush itself, so a call does not depend on what the
    // one before it left in the painter.
    void stroke(const QPainterPath& unit, qreal width = 0.085) {
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p_.setBrush(Qt::NoBrush);
        p_.setPen(QPen(color_, width * s_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.drawPath(scaled(unit));
    }
    void fill(const QPainterPath& unit) {
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p_.setPen(Qt::NoPen);
        p_.setBrush(color_);
        p_.drawPath(scaled(unit));
    }
    void knockStroke(const QPainterPath& unit, qreal width = 0.1) {
        // Clear mode makes the covered pixels transparent whatever the pen's colour; black merely
        // supplies an opaque one. This needs a target with an alpha channel, which pixmap()
        // provides.
        p_.setCompositionMode(QPainter::CompositionMode_Clear);
        p_.setBrush(Qt::NoBrush);
        p_.setPen(QPen(Qt::black, width * s_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.drawPath(scaled(unit));
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    void knockFill(const QPainterPath& unit) {
        p_.setCompositionMode(QPainter::CompositionMode_Clear);
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::black);
        p_.drawPath(scaled(unit));
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

private:
    QPainter& p_;
    qreal s_;
    QColor color_;
};

using Path = QPainterPath;
using Draw = std::function<void(Canvas&)>;

Path polyline(std::initializer_list<QPointF> points, bool closed = false) {
    Path path;
    bool first = true;
    for (const QPointF& point : points) {
        // A new path stands at (0, 0), so starting with lineTo would add a line from that corner.
        // An empty list gives an empty path.
        if (first) {
            path.moveTo(point);
            first = false;
        } else {
            path.lineTo(point);
        }
    }
    // Closing joins the last corner to the first with the pen's round join and makes the closing
    // edge visible when stroked.
    if (closed) {
        path.closeSubpath();
    }
    return path;
}

Path ellipse(qreal cx, qreal cy, qreal r) {
    Path path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

Path roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r) {
    Path path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// --- Glyphs, centred on (cx, cy), `r` about half their extent ---------------------------------

Path plusGlyph(qreal cx, qreal cy, qreal r) {
    Path path = polyline({{cx - r, cy}, {cx + r, cy}});
    // addPath keeps the second bar a separate subpath, so no line connects the end of one bar to
    // the start of the other.
    path.addPath(polyline({{cx, cy - r}, {cx, cy + r}}));
    return path;
}

Path checkGlyph(qreal cx, qreal cy, qreal r) {
    // Around (0.5, 0.5) with r = 0.2 the mark runs from (0.3, 0.51) down to (0.44, 0.64) and up to
    // (0.7, 0.36).
    return polyline(
        {{cx - r, cy + 0.05 * r}, {cx - 0.3 * r, cy + 0.7 * r}, {cx + r, cy - 0.7 * r}});
}

Path xGlyph(qreal cx, qreal cy, qreal r) {
    Path path = polyline({{cx - r, cy - r}, {cx + r, cy + r}});
    path.addPath(polyline({{cx + r, cy - r}, {cx - r, cy + r}}));
    return path;
}

Path arrowGlyph(qreal cx, qreal cy, qreal r, bool up) {
    // y grows downwards, so -1 points the arrow up: with cy = 0.5 and r = 0.2 the tip lies at y =
    // 0.3 and the ends of its barbs at 0.44.
    const qreal d = up ? -1 : 1;
    Path path = polyline({{cx, cy - d * r}, {cx, cy + d * r}});
    path.addPath(polyline(
        {{cx - 0.7 * r, cy + d * 0.3 * r}, {cx, cy + d * r}, {cx + 0.7 * r, cy + d * 0.3 * r}}));
    return path;
}

// An open circle of arrows: clockwise turns to the right at its top. The circle runs from its
// tail, beside the top, round to its head at the top, where the arrowhead points the way it
// turns; the gap is between the two, on the side the arrow points to.
Path turnGlyph(qreal cx, qreal cy, qreal r, bool clockwise) {
    Path path;
    const QRectF circle(cx - r, cy - r, 2 * r, 2 * r);
    const qreal side = clockwise ? 1 : -1;
    // Qt's angles are degrees counter-clockwise from three o'clock.
    const qreal head = 90;
    // Clockwise, the sweep is -300 and the tail 390, which is 30 degrees, right of the top.
    // Counter-clockwise, the sweep is 300 and the tail -210, which is 150 degrees, left of the
    // top. Both arcs end at 90 and leave a gap of 60 degrees.
    const qreal sweep = -side * 300;
    const qreal tail = head - sweep;
    // arcMoveTo puts the start on the circle; without it arcTo would first draw a line from the
    // path's current point.
    path.arcMoveTo(circle, tail);
    path.arcTo(circle, tail, sweep);
    const QPointF tip(cx, cy - r);
    const qreal h = 0.5 * r;
    // The barbs lie behind the tip, to its left when turning clockwise and to its right otherwise,
    // half a radius away in both directions.
    path.addPath(
        polyline({{tip.x() - side * h, tip.y() - h}, tip, {tip.x() - side * h, tip.y() + h}}));
    return path;
}

// A bar and a dot, cut out of a filled container or drawn on their own.
void barAndDot(Canvas& c, const Path& bar, const Path& dot, bool knock) {
    if (knock) {
        c.knockStroke(bar, 0.11);
        c.knockFill(dot);
    } else {
        c.stroke(bar, 0.1);
        c.fill(dot);
    }
}

void exclamationGlyph(Canvas& c, qreal cx, qreal top, qreal bottom, bool knock) {
    // `bottom` is the centre of the dot, not the end of the mark. With top 0.28 and bottom 0.72
    // the bar's line ends at 0.55; the round cap of a 0.11 wide knock takes it to 0.605, short of
    // the dot's upper edge at 0.665.
    barAndDot(c, polyline({{cx, top}, {cx, bottom - 0.17}}), ellipse(cx, bottom, 0.055), knock);
}

void infoGlyph(Canvas& c, bool knock) {
    barAndDot(c, polyline({{0.5, 0.44}, {0.5, 0.74}}), ellipse(0.5, 0.3, 0.06), knock);
}

// --- Containers ---------------------------------------------------------------------------------

Path circleShape() {
    return ellipse(0.5, 0.5, 0.43);
}

// Flat sides that nearly touch the box and corners cut off: at a badge's size a smaller one
// reads as a circle.
Path octagonShape() {
    constexpr qreal apothem = 0.47;
    // The apothem is the distance to a side, so the corners lie farther out, at about 0.509.
    // Starting at 22.5 degrees turns flat sides towards the box, and the outermost coordinate is
    // 0.5 + 0.47 = 0.97, still inside it.
    const qreal radius = apothem / std::cos(22.5 * M_PI / 180);
    Path path;
    for (int i = 0; i < 8; ++i) {
        const qreal a = (22.5 + 45 * i) * M_PI / 180;
        const QPointF point(0.5 + radius * std::cos(a), 0.5 + radius * std::sin(a));
        i == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

Path triangleShape() {
    return polyline({{0.5, 0.08}, {0.95, 0.88}, {0.05, 0.88}}, true);
}

Path shieldShape() {
    Path path;
    path.moveTo(0.5, 0.06);
    path.lineTo(0.86, 0.2);
    path.cubicTo(0.86, 0.62, 0.7, 0.82, 0.5, 0.94);
    // Mirrors the curve above about x = 0.5, with its control points in reverse order: 0.7 becomes
    // 0.3 and 0.86 becomes 0.14. Change both curves together to keep the shield symmetric.
    path.cubicTo(0.3, 0.82, 0.14, 0.62, 0.14, 0.2);
    path.closeSubpath();
    return path;
}

Path sealShape() {
    Path path;
    const int points = 24;
    for (int i = 0; i < points; ++i) {
        const qreal a = i * 2 * M_PI / points;
        // Alternating radii turn the 24 points into 12 teeth. The number of points must stay even,
        // or two outer points would meet where the outline closes.
        const qreal radius = i % 2 == 0 ? 0.46 : 0.39;
        const QPointF point(0.5 + radius * std::cos(a), 0.5 + radius * std::sin(a));
        i == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// A container with a glyph: filled containers knock the glyph out, outlined ones stroke it.
Draw contained(Path shape, bool filled, std::function<void(Canvas&, bool knock)> glyph) {
    // Captured by value, because the returned function stays in the registry long after these
    // arguments are gone.
    return [shape, filled, glyph](Canvas& c) {
        if (filled) {
            c.fill(shape);
        } else {
            c.stroke(shape, 0.075);
        }
        // Runs after the container, since a knock can only clear what is already painted. `filled`
        // doubles as the knock flag: a glyph stroked in the same colour on a filled shape would
        // not be seen.
        glyph(c, filled);
    };
}

std::function<void(Canvas&, bool)> strokeGlyph(Path glyph, qreal width = 0.1) {
    return [glyph, width](Canvas& c, bool knock) {
        // The cut-out is 0.01 wider than the stroke, so the default width gives 0.11 on a filled
        // container and 0.1 on an outlined one.
        knock ? c.knockStroke(glyph, width + 0.01) : c.stroke(glyph, width);
    };
}

// --- Pictograms ---------------------------------------------------------------------------------

Path boxShape() {
    // A parcel seen from above-front: a hexagon with its lid's edges.
    Path path = polyline(
        {{0.5, 0.08}, {0.9, 0.27}, {0.9, 0.73}, {0.5, 0.92}, {0.1, 0.73}, {0.1, 0.27}}, true);
    path.addPath(polyline({{0.1, 0.27}, {0.5, 0.46}, {0.9, 0.27}}));
    path.addPath(polyline({{0.5, 0.46}, {0.5, 0.92}}));
    path.addPath(polyline({{0.3, 0.17}, {0.7, 0.37}}));
    return path;
}

void sliders(Canvas& c) {
    // The arrays run in parallel: a line's y in `rows` belongs to the knob's x in `knobs`. Another
    // slider needs an entry in both and a higher loop bound.
    const qreal rows[] = {0.24, 0.5, 0.76};
    const qreal knobs[] = {0.68, 0.32, 0.58};
    for (int i = 0; i < 3; ++i) {
        c.stroke(polyline({{0.08, rows[i]}, {0.92, rows[i]}}), 0.07);
        c.fill(ellipse(knobs[i], rows[i], 0.1));
    }
}

void dial(Canvas& c) {
    c.fill(ellipse(0.5, 0.55, 0.32));
    // The pointer is cut out of the disc, so the disc has to be filled first.
    c.knockStroke(polyline({{0.5, 0.55}, {0.68, 0.38}}), 0.09);
    for (int i = 0; i < 5; ++i) {
        // Gives 150, 120, 90, 60 and 30 degrees. The sine is subtracted below because y grows
        // downwards, which puts the ticks over the upper half, at radii from 0.4 to 0.47 and so
        // clear of the disc's 0.32.
        const qreal a = (150 - 30 * i) * M_PI / 180;
        c.stroke(polyline({{0.5 + 0.4 * std::cos(a), 0.55 - 0.4 * std::sin(a)},
                           {0.5 + 0.47 * std::cos(a), 0.55 - 0.47 * std::sin(a)}}),
                 0.06);
    }
}

void cpu(Canvas& c) {
    c.stroke(roundedRect(0.22, 0.22, 0.56, 0.56, 0.08), 0.07);
    c.fill(roundedRect(0.36, 0.36, 0.28, 0.28, 0.03));
    // Each t places one pin on each of the four sides, twelve in total.
    for (qreal t : {0.34, 0.5, 0.66}) {
        c.stroke(polyline({{t, 0.06}, {t, 0.2}}), 0.05);
        c.stroke(polyline({{t, 0.8}, {t, 0.94}}), 0.05);
        c.stroke(polyline({{0.06, t}, {0.2, t}}), 0.05);
        c.stroke(polyline({{0.8, t}, {0.94, t}}), 0.05);
    }
}

void magnifier(Canvas& c, qreal x, qreal y, qreal scale) {
    // (x, y) is the top left corner of a square with side `scale`. The fixed 0.01 keeps a small
    // lens from thinning in full proportion: at scale 0.5 the ring is 0.055 wide instead of 0.045.
    c.stroke(ellipse(x + 0.4 * scale, y + 0.4 * scale, 0.28 * scale), 0.09 * scale + 0.01);
    c.stroke(polyline({{x + 0.61 * scale, y + 0.61 * scale}, {x + 0.9 * scale, y + 0.9 * scale}}),
             0.12 * scale + 0.01);
}

void drive(Canvas& c) {
    c.stroke(roundedRect(0.08, 0.3, 0.84, 0.4, 0.08), 0.075);
    c.fill(ellipse(0.74, 0.5, 0.05));
    c.stroke(polyline({{0.2, 0.5}, {0.5, 0.5}}), 0.06);
}

void badgeExclamation(Canvas& c) {
    // Clears a disc 0.05 larger in radius than the badge, which leaves a transparent rim between
    // the badge and the drawing under it. That drawing must therefore be finished before this is
    // called.
    c.knockFill(ellipse(0.78, 0.76, 0.24));
    c.fill(ellipse(0.78, 0.76, 0.19));
    c.knockStroke(polyline({{0.78, 0.66}, {0.78, 0.78}}), 0.06);
    c.knockFill(ellipse(0.78, 0.86, 0.03));
}

void trashCan(Canvas& c, bool knock, qreal inset) {
    // A positive inset shrinks the can and a negative one enlarges it. With 0.07, used inside a
    // circle, it spans 0.35 to 0.65 across; with -0.06, used on its own, 0.22 to 0.78. The
    // handle's x positions below do not follow the inset.
    const qreal l = 0.28 + inset, r = 0.72 - inset, top = 0.32 + inset * 0.5, bottom = 0.86 - inset;
    Path can = polyline({{l, top}, {l + 0.04, bottom}, {r - 0.04, bottom}, {r, top}});
    Path lid = polyline({{l - 0.08, top - 0.06}, {r + 0.08, top - 0.06}});
    Path handle =
        polyline({{0.42, top - 0.06}, {0.44, top - 0.14}, {0.56, top - 0.14}, {0.58, top - 0.06}});
    for (const Path& part : {can, lid, handle}) {
        knock ? c.knockStroke(part, 0.08) : c.stroke(part, 0.07);
    }
}

const std::map<QString, Draw>& registry() {
    // The lambda runs once, at the first call, and the finished map is kept for later lookups. As
    // a local static its initialisation is also safe when threads make the first call together.
    static const std::map<QString, Draw> symbols = [] {
        std::map<QString, Draw> s;
        // Registers a glyph under two names: "plus" yields "plus.circle", outlined, and
        // "plus.circle.fill", with the glyph cut out. The reference to `s` is used only while the
        // map is being built and is not kept in the stored functions.
        const auto circleGlyph = [&](const QString& glyph, std::function<void(Canvas&, bool)> g) {
            s[glyph + ".circle"] = contained(circleShape(), false, g);
            s[glyph + ".circle.fill"] = contained(circleShape(), true, g);
        };
        circleGlyph("plus", strokeGlyph(plusGlyph(0.5, 0.5, 0.2)));
        circleGlyph("checkmark", strokeGlyph(checkGlyph(0.5, 0.5, 0.2)));
        circleGlyph("xmark", strokeGlyph(xGlyph(0.5, 0.5, 0.15)));
        circleGlyph("arrow.up", strokeGlyph(arrowGlyph(0.5, 0.5, 0.2, true)));
        circleGlyph("arrow.down", strokeGlyph(arrowGlyph(0.5, 0.5, 0.2, false)));
        circleGlyph("arrow.counterclockwise", strokeGlyph(turnGlyph(0.5, 0.5, 0.2, false), 0.08));
        circleGlyph("info", [](Canvas& c, bool knock) { infoGlyph(c, knock); });
        circleGlyph("exclamationmark",
                    [](Canvas& c, bool knock) { exclamationGlyph(c, 0.5, 0.28, 0.72, knock); });
        circleGlyph("trash", [](Canvas& c, bool knock) { trashCan(c, knock, 0.07); });
        // The knock flag can be ignored because this container is registered only as an outline,
        // on which the square is simply filled.
        s["stop.circle"] = contained(circleShape(), false, [](Canvas& c, bool) {
            c.fill(roundedRect(0.36, 0.36, 0.28, 0.28, 0.03));
        });
        s["xmark.octagon.fill"] =
            contained(octagonShape(), true, strokeGlyph(xGlyph(0.5, 0.5, 0.15)));
        s["exclamationmark.triangle.fill"] =
            contained(triangleShape(), true,
                      [](Canvas& c, bool knock) { exclamationGlyph(c, 0.5, 0.36, 0.76, knock); });
        s["checkmark.seal.fill"] =
            contained(sealShape(), true, strokeGlyph(checkGlyph(0.5, 0.5, 0.18)));
        s["checkmark.shield"] =
            contained(shieldShape(), false, strokeGlyph(checkGlyph(0.5, 0.48, 0.16), 0.08));
        s["xmark.shield"] =
            contained(shieldShape(), false, strokeGlyph(xGlyph(0.5, 0.46, 0.12), 0.08));
        s["lock.shield"] = contained(shieldShape(), false, [](Canvas& c, bool) {
            c.fill(roundedRect(0.38, 0.44, 0.24, 0.2, 0.03));
            c.stroke(polyline({{0.42, 0.44}, {0.42, 0.36}, {0.58, 0.36}, {0.58, 0.44}}), 0.05);
        });
        s["shield.lefthalf.filled"] = [](Canvas& c) {
            c.stroke(shieldShape(), 0.075);
            // Intersecting with the rectangle from x = 0 to 0.5 keeps the left half; the outline
            // stroked before still shows the whole shield.
            Path left = shieldShape().intersected(roundedRect(0, 0, 0.5, 1, 0));
            c.fill(left);
        };
        s["checkmark"] = [](Canvas& c) { c.stroke(checkGlyph(0.5, 0.5, 0.36), 0.11); };
        s["xmark"] = [](Canvas& c) { c.stroke(xGlyph(0.5, 0.5, 0.3), 0.1); };
        s["arrow.up"] = [](Canvas& c) { c.stroke(arrowGlyph(0.5, 0.5, 0.38, true), 0.1); };
        s["arrow.down"] = [](Canvas& c) { c.stroke(arrowGlyph(0.5, 0.5, 0.38, false), 0.1); };
        s["arrow.clockwise"] = [](Canvas& c) { c.stroke(turnGlyph(0.5, 0.52, 0.34, true), 0.09); };
        s["arrow.counterclockwise"] = [](Canvas& c) {
            c.stroke(turnGlyph(0.5, 0.52, 0.34, false), 0.09);
        };
        s["arrow.up.arrow.down"] = [](Canvas& c) {
            c.stroke(arrowGlyph(0.32, 0.5, 0.36, true), 0.09);
            c.stroke(arrowGlyph(0.68, 0.5, 0.36, false), 0.09);
        };
        s["arrow.triangle.2.circlepath"] = [](Canvas& c) {
            Path upper;
            // Two clockwise arcs of 150 degrees share one circle: this one runs from 160 to 10
            // degrees, the lower from -20 to -170, leaving gaps of 30 degrees. The arrowheads
            // filled below sit at the circle's right and left extremes, x = 0.86 and 0.14.
            upper.arcMoveTo(QRectF(0.14, 0.14, 0.72, 0.72), 160);
            upper.arcTo(QRectF(0.14, 0.14, 0.72, 0.72), 160, -150);
            Path lower;
            lower.arcMoveTo(QRectF(0.14, 0.14, 0.72, 0.72), -20);
            lower.arcTo(QRectF(0.14, 0.14, 0.72, 0.72), -20, -150);
            c.stroke(upper, 0.085);
            c.stroke(lower, 0.085);
            c.fill(polyline({{0.76, 0.44}, {0.96, 0.44}, {0.86, 0.58}}, true));
            c.fill(polyline({{0.04, 0.56}, {0.24, 0.56}, {0.14, 0.42}}, true));
        };
        s["forward.fill"] = [](Canvas& c) {
            c.fill(polyline({{0.06, 0.24}, {0.5, 0.5}, {0.06, 0.76}}, true));
            c.fill(polyline({{0.5, 0.24}, {0.94, 0.5}, {0.5, 0.76}}, true));
        };
        s["eye.fill"] = [](Canvas& c) {
            Path eye;
            eye.moveTo(0.04, 0.5);
            eye.quadTo(0.5, 0.05, 0.96, 0.5);
            eye.quadTo(0.5, 0.95, 0.04, 0.5);
            c.fill(eye);
            // The order builds the eye from outside in: filled lids, a clear disc of radius 0.17,
            // then a pupil of 0.09 inside it. Moving the knock to the end would erase the pupil.
            c.knockFill(ellipse(0.5, 0.5, 0.17));
            c.fill(ellipse(0.5, 0.5, 0.09));
        };
        s["shippingbox"] = [](Canvas& c) { c.stroke(boxShape(), 0.075); };
        s["shippingbox.and.arrow.backward"] = [](Canvas& c) {
            QTransform t;
            // Qt applies the later scale to the points first and then the shift. The box's x range
            // of 0.1 to 0.9 becomes 0.298 to 0.922 and its lowest point moves from 0.92 to about
            // 0.72, which leaves room for the arrow at y = 0.86.
            t.translate(0.22, 0);
            t.scale(0.78, 0.78);
            c.stroke(t.map(boxShape()), 0.065);
            Path arrow = polyline({{0.5, 0.86}, {0.06, 0.86}});
            arrow.addPath(polyline({{0.2, 0.74}, {0.06, 0.86}, {0.2, 0.98}}));
            c.stroke(arrow, 0.075);
        };
        s["archivebox"] = [](Canvas& c) {
            c.stroke(roundedRect(0.08, 0.16, 0.84, 0.2, 0.04), 0.07);
            c.stroke(polyline({{0.14, 0.36}, {0.14, 0.86}, {0.86, 0.86}, {0.86, 0.36}}), 0.07);
            c.stroke(polyline({{0.4, 0.5}, {0.6, 0.5}}), 0.07);
        };
        s["slider.horizontal.3"] = sliders;
        s["dial.high.fill"] = dial;
        s["cpu"] = cpu;
        s["magnifyingglass"] = [](Canvas& c) { magnifier(c, 0.02, 0.02, 1.0); };
        s["externaldrive"] = drive;
        s["externaldrive.badge.exclamationmark"] = [](Canvas& c) {
            drive(c);
            badgeExclamation(c);
        };
        s["trash"] = [](Canvas& c) { trashCan(c, false, -0.06); };
        s["terminal"] = [](Canvas& c) {
            c.stroke(roundedRect(0.06, 0.14, 0.88, 0.72, 0.1), 0.07);
            c.stroke(polyline({{0.22, 0.36}, {0.36, 0.48}, {0.22, 0.6}}), 0.07);
            c.stroke(polyline({{0.44, 0.62}, {0.66, 0.62}}), 0.07);
        };
        s["safari"] = [](Canvas& c) {
            c.stroke(circleShape(), 0.07);
            // Fills only the upper right half of the needle. The outline drawn next goes round the
            // whole of it, so the other half stays hollow.
            c.fill(polyline({{0.68, 0.32}, {0.56, 0.56}, {0.44, 0.44}}, true));
            c.stroke(polyline({{0.68, 0.32}, {0.44, 0.44}, {0.32, 0.68}, {0.56, 0.56}}, true),
                     0.05);
        };
        s["square.and.arrow.up"] = [](Canvas& c) {
            c.stroke(
                polyline(
                    {{0.36, 0.4}, {0.2, 0.4}, {0.2, 0.92}, {0.8, 0.92}, {0.8, 0.4}, {0.64, 0.4}}),
                0.07);
            c.stroke(arrowGlyph(0.5, 0.36, 0.3, true), 0.07);
        };
        s["speaker.slash"] = [](Canvas& c) {
            c.stroke(polyline({{0.12, 0.38},
                               {0.3, 0.38},
                               {0.56, 0.16},
                               {0.56, 0.84},
                               {0.3, 0.62},
                               {0.12, 0.62}},
                              true),
                     0.07);
            c.stroke(polyline({{0.1, 0.1}, {0.9, 0.9}}), 0.08);
        };
        s["music.note.list"] = [](Canvas& c) {
            for (qreal y : {0.2, 0.38, 0.56}) {
                c.stroke(polyline({{0.06, y}, {0.46, y}}), 0.07);
            }
            c.stroke(polyline({{0.78, 0.74}, {0.78, 0.14}, {0.94, 0.22}}), 0.07);
            c.fill(ellipse(0.68, 0.76, 0.11));
        };
        s["waveform.badge.magnifyingglass"] = [](Canvas& c) {
            const qreal heights[] = {0.16, 0.34, 0.24, 0.4, 0.18};
            for (int i = 0; i < 5; ++i) {
                const qreal x = 0.1 + 0.13 * i;
                c.stroke(polyline({{x, 0.45 - heights[i]}, {x, 0.45 + heights[i]}}), 0.07);
            }
            // Clears the lower right before the lens is drawn, otherwise the last bars would show
            // through the glass.
            c.knockFill(ellipse(0.72, 0.72, 0.27));
            magnifier(c, 0.5, 0.5, 0.5);
        };
        s["doc.badge.gearshape"] = [](Canvas& c) {
            c.stroke(polyline({{0.56, 0.06}, {0.16, 0.06}, {0.16, 0.9}, {0.5, 0.9}}), 0.07);
            c.stroke(polyline({{0.56, 0.06}, {0.76, 0.26}, {0.76, 0.46}}), 0.07);
            c.fill(ellipse(0.74, 0.74, 0.2));
            // Cuts the hub out of the gear's disc. The teeth that follow start on the rim at
            // radius 0.2 and reach 0.25, one every 60 degrees.
            c.knockFill(ellipse(0.74, 0.74, 0.07));
            for (int i = 0; i < 6; ++i) {
                const qreal a = i * M_PI / 3;
                c.stroke(polyline({{0.74 + 0.2 * std::cos(a), 0.74 + 0.2 * std::sin(a)},
                                   {0.74 + 0.25 * std::cos(a), 0.74 + 0.25 * std::sin(a)}}),
                         0.07);
            }
        };
        s["plus.rectangle.on.folder"] = [](Canvas& c) {
            c.stroke(polyline({{0.06, 0.3},
                               {0.06, 0.88},
                               {0.8, 0.88},
                               {0.8, 0.38},
                               {0.42, 0.38},
                               {0.34, 0.3}},
                              true),
                     0.07);
            // The cleared area exceeds the small rectangle by 0.04 on each side, which keeps the
            // folder's lines from touching it.
            c.knockFill(roundedRect(0.52, 0.04, 0.44, 0.4, 0.06));
            c.stroke(roundedRect(0.56, 0.08, 0.36, 0.32, 0.05), 0.06);
            c.stroke(plusGlyph(0.74, 0.24, 0.08), 0.06);
        };
        return s;
    }();
    return symbols;
}

qreal screenRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the ratio falls back to 1, so a pixmap is then drawn at its logical size.
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

bool isKnown(const QString& name) {
    return registry().count(name) == 1;
}

std::vector<QString> knownNames() {
    std::vector<QString> names;
    // The map is ordered by key, so the names come out sorted.
    for (const auto& entry : registry()) {
        names.push_back(entry.first);
    }
    return names;
}

QPixmap pixmap(const QString& name, const QColor& color, int size) {
    const qreal ratio = screenRatio();
    // Rounded up so that a fractional ratio loses no part of the symbol: size 15 at ratio 1.5 is
    // 22.5 and becomes 23 pixels. The size must be positive, since an image of 0 pixels cannot be
    // painted on.
    const int pixels = static_cast<int>(std::ceil(size * ratio));
    // Drawn on an image of its own, so the knocked-out glyphs clear only the symbol.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show wherever the symbol paints nothing.
    image.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the image is converted to a pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Canvas canvas(painter, pixels, color);
        const auto found = registry().find(name);
        if (found != registry().end()) {
            found->second(canvas);
        } else {
            // An unknown name draws a plain circle instead of failing; isKnown() tells the two
            // cases apart.
            canvas.stroke(ellipse(0.5, 0.5, 0.4), 0.08);
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    // Makes the pixmap count in logical units again; without it, 23 pixels would be laid out as 23
    // units instead of about 15.
    result.setDevicePixelRatio(ratio);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    // The symbol is square, so the shorter side decides: a rectangle of 20.4 by 14.2 gives 15.
    // Rounding up can let it reach past the rectangle by a fraction of a unit.
    const int size = static_cast<int>(std::ceil(std::min(rect.width(), rect.height())));
    const QPixmap drawn = pixmap(name, color, size);
    const QPointF corner(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0);
    painter.drawPixmap(corner, drawn);
}

QIcon icon(const QString& name, const QColor& color, int size) {
    QIcon result(pixmap(name, color, size));
    // A disabled control's symbol greys as its title does, whatever its own colour.
    result.addPixmap(
        pixmap(name, QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText), size),
        QIcon::Disabled);
    return result;
}

void setSymbol(QWidget* widget, const QString& name, const QColor& color, int size) {
    // Recorded for any widget, even one that is neither a label nor a button and so gets no
    // picture here.
    widget->setProperty(property, name);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setPixmap(pixmap(name, color, size));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setIcon(icon(name, color, size));
        // Without this the button would show the icon at its style's default size.
        button->setIconSize(QSize(size, size));
    }
}

QLabel* label(const QString& name, const QColor& color, int size, QWidget* parent) {
    auto* result = new QLabel(parent);
    // The label keeps this size even if a later setSymbol passes a different one.
    result->setFixedSize(size, size);
    setSymbol(result, name, color, size);
    return result;
}

} // namespace bramlet::Symbols
