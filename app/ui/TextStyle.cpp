/*
 * Builds fonts on top of the application's current font, keeping its family and taking pixel size
 * and weight from a table of styles. font looks the style up, has systemFont apply the figures,
 * and switches to the platform's fixed-width font when monospace is set.
 */
#include "app/ui/TextStyle.hpp"

#include <QApplication>
#include <QFontDatabase>

namespace bramlet::TextStyles {

namespace {

struct StyleMetrics {
    double points;
    QFont::Weight weight;
};

StyleMetrics metrics(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return {26, QFont::Normal};
    case TextStyle::title:
        return {22, QFont::Normal};
    case TextStyle::title2:
        return {17, QFont::Normal};
    case TextStyle::title3:
        return {15, QFont::Normal};
    case TextStyle::headline:
        return {13, QFont::DemiBold};
    case TextStyle::body:
        return {13, QFont::Normal};
    case TextStyle::callout:
        return {12, QFont::Normal};
    case TextStyle::subheadline:
        return {11, QFont::Normal};
    case TextStyle::footnote:
        return {10, QFont::Normal};
    case TextStyle::caption:
        return {11, QFont::Normal};
    case TextStyle::caption2:
        return {10, QFont::Normal};
    }
    return {13, QFont::Normal};
}

} // namespace

// Rounds to whole pixels, so 12.5 gives 13; anything below 0.5 would become 0, which setPixelSize
// refuses.
QFont systemFont(double points, QFont::Weight weight) {
    QFont font = QApplication::font();
    // Points of the screens are logical pixels, whatever the display's resolution says.
    font.setPixelSize(static_cast<int>(points + 0.5));
    font.setWeight(weight);
    return font;
}

void useBodyAsApplicationFont() {
    // Calling this again gives the same font, since size and weight are set outright, not scaled.
    QApplication::setFont(font(TextStyle::body));
}

QFont font(TextStyle style, std::optional<QFont::Weight> weight, bool monospace) {
    const StyleMetrics m = metrics(style);
    QFont result = systemFont(m.points, weight.value_or(m.weight));
    if (monospace) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The fixed font comes with its own size and weight, so both are copied from result before
        // it is overwritten.
        fixed.setPixelSize(result.pixelSize());
        fixed.setWeight(result.weight());
        result = fixed;
    }
    return result;
}

} // namespace bramlet::TextStyles
