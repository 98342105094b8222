// The platform's dynamic text styles as fonts, sized in points of the screens (one point is one
// logical pixel, as on the Mac):
//
//   label->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
//   TextStyles::font(TextStyle::caption2, QFont::Medium, TextStyles::monospaced)
#pragma once

#include <QFont>

#include <optional>

namespace bramlet {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

namespace TextStyles {

inline constexpr bool monospaced = true;

// The style's own weight (semibold for the headline, regular for the rest) unless `weight` is
// given.
QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt,
           bool monospace = false);

// A font of the system's at an explicit size (the large symbols and the icon fallbacks).
QFont systemFont(double points, QFont::Weight weight = QFont::Normal);

// Makes the body style the application's font, so controls that name no style (fields, menus,
// table headers) read alike on every platform: each platform plugin has its own default size.
void useBodyAsApplicationFont();

} // namespace TextStyles
} // namespace bramlet
