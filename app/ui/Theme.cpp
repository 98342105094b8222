/*
 * Resolves tints to colours at the moment of the call: the text tints and the accent read the
 * application's palette, the others are constants. setForeground stores the resolved colour in the
 * widget, so a later palette change shows there only after another call.
 */
#include "app/ui/Theme.hpp"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace bramlet::Theme {

namespace {

QColor text() {
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

QColor withAlpha(QColor value, double alpha) {
    value.setAlphaF(static_cast<float>(alpha));
    return value;
}

} // namespace

QColor color(Tint tint) {
    switch (tint) {
    case Tint::primary:
        return text();
    case Tint::secondary:
        return withAlpha(text(), 0.55);
    case Tint::tertiary:
        return withAlpha(text(), 0.30);
    case Tint::accent:
        return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    case Tint::blue:
        return QColor(0, 122, 255);
    case Tint::green:
        return QColor(40, 167, 69);
    case Tint::orange:
        return QColor(240, 134, 0);
    case Tint::red:
        return QColor(230, 50, 40);
    case Tint::purple:
        return QColor(160, 75, 210);
    case Tint::white:
        return QColor(Qt::white);
    }
    return text();
}

QColor color(Tint tint, double opacity) {
    QColor value = color(tint);
    // Scales the tint's own alpha instead of replacing it: secondary at 0.5 ends at 0.55 * 0.5 =
    // 0.275.
    value.setAlphaF(static_cast<float>(value.alphaF() * opacity));
    return value;
}

void setForeground(QWidget* widget, Tint tint) {
    QPalette palette = widget->palette();
    const QColor value = color(tint);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Without a colour group, setColor covers active, inactive and disabled, so a disabled
        // widget keeps this colour too.
        palette.setColor(role, value);
    }
    widget->setPalette(palette);
}

} // namespace bramlet::Theme
