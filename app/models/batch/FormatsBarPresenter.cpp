#include "app/models/batch/FormatsBarPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"

namespace bramlet::FormatsBarPresenter {

QString formatTitle(vessik::PlugInFormat format) {
    return QString::fromUtf8(vessik::textValue(format));
}

QString formatTooltip() {
    return screenText("Checked formats follow vendor defaults and keep installed formats updated. "
                      "Bramlet flags packages that may include unchecked formats.");
}

bool showsSelectAll(const std::set<vessik::PlugInFormat>& enabled) {
    return enabled.size() < vessik::allPlugInFormats.size();
}

bool showsNoFormatsWarning(const std::set<vessik::PlugInFormat>& enabled) {
    return enabled.empty();
}

std::vector<SymbolLabel> emptyStateAssurances() {
    return {
        {"checkmark.shield",
         screenText("Signature & notarization verified before parsing package metadata")},
        {"slider.horizontal.3",
         screenText("Automatically keeps formats you already use, flags downgrades & conflicts")},
        {"doc.badge.gearshape",
         screenText("Verifies installed plugin versions on disk after each package")},
    };
}

std::optional<QString> newestMeaningfulLogLine(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!vessik::Text::trimmedWhitespace(*line).empty()) {
            return verbatim(vessik::TextLines::trimmedHorizontalSpace(*line));
        }
    }
    return std::nullopt;
}

} // namespace bramlet::FormatsBarPresenter
