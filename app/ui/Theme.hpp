// Colours of the screens by their semantic names.
//
//   Theme::color(Tint::secondary)          the colour of a Tint in the running palette
//   Theme::color(Tint::orange, 0.22)       the same at an opacity (the fixed tints of the screens)
//   Theme::setForeground(label, Tint::red) a label's or button's text colour
//
// Primary, secondary and tertiary are the window's text colour at full, 55 % and 30 % opacity,
// and the accent is the palette's highlight, so a dark palette keeps them readable; blue, green,
// orange, red and purple are fixed. The opacities the screens share are named below.
#pragma once

#include "app/models/Tint.hpp"

#include <QColor>

class QWidget;

namespace bramlet::Theme {

QColor color(Tint tint);
QColor color(Tint tint, double opacity);

// Sets the foreground (WindowText, Text and ButtonText) of `widget` to the colour of `tint`.
void setForeground(QWidget* widget, Tint tint);

namespace Opacity {
inline constexpr double pillFill = 0.13;      // a status pill's capsule
inline constexpr double pillStroke = 0.25;    // a status pill's border
inline constexpr double subtleFill = 0.06;    // format tags, quiet rows
inline constexpr double noticeFill = 0.10;    // notice rows
inline constexpr double errorFill = 0.08;     // error boxes
inline constexpr double blockFill = 0.08;     // the preview's progress and run summary
inline constexpr double highlightFill = 0.22; // drop-target and selection highlights
} // namespace Opacity

} // namespace bramlet::Theme
