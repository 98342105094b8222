/*
 * Replaces a single drawing step of the platform style, the panel of an enabled push button marked
 * prominent, and passes every other primitive on to the proxied style. The colour comes from the
 * button's palette.
 */
#include "app/ui/ProminentBezelStyle.hpp"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QWidget>

namespace bramlet {

namespace {

constexpr qreal bezelRadius = 5;
constexpr int pressedDarkness = 115;

} // namespace

// Made on the first call and parented to qApp, so the application must exist by then.
ProminentBezelStyle* ProminentBezelStyle::shared() {
    static ProminentBezelStyle* style = [] {
        auto* made = new ProminentBezelStyle;
        made->setParent(qApp);
        return made;
    }();
    return style;
}

void ProminentBezelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                        QPainter* painter, const QWidget* widget) const {
    // The property is read at each draw, and a draw without a widget counts as not prominent.
    const bool prominent = widget != nullptr && widget->property("prominent").toBool();
    if (element != PE_PanelButtonCommand || !prominent || !(option->state & State_Enabled)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QColor fill = option->palette.color(QPalette::Button);
    if (option->state & (State_Sunken | State_On)) {
        // darker(115) divides the brightness by 1.15, so 230 becomes about 200.
        fill = fill.darker(pressedDarkness);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath bezel;
    bezel.addRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), bezelRadius,
                         bezelRadius);
    painter->fillPath(bezel, fill);
    painter->restore();
}

} // namespace bramlet
