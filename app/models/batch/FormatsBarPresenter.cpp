/*
 * Turns the set of allowed formats into the bar's texts and its two visibility decisions, without
 * changing the set.
 */
#include "app/models/batch/FormatsBarPresenter.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet::FormatsBarPresenter {

QString formatTitle(vessik::PlugInFormat format) {
    return verbatim(vessik::textValue(format));
}

QString formatTooltip() {
    return screenText("Checked formats follow vendor defaults and keep installed formats updated. "
                      "Bramlet flags packages that may include unchecked formats.");
}

// Compares sizes only, which is enough because a set holds no duplicates: four of five shows the
// button, five hides it. An empty set shows both the button and the warning.
bool showsSelectAll(const std::set<vessik::PlugInFormat>& enabled) {
    return enabled.size() < vessik::allPlugInFormats.size();
}

bool showsNoFormatsWarning(const std::set<vessik::PlugInFormat>& enabled) {
    return enabled.empty();
}

QString heading() {
    return screenText("Allowed Formats");
}

QString selectAllTitle() {
    return screenText("Select All");
}

QString noFormatsWarning() {
    return screenText("No formats selected");
}

} // namespace bramlet::FormatsBarPresenter
