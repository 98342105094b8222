/*
 * Supplies the texts of the scanning state, a fixed headline and one line picked from the log.
 */
#include "app/models/batch/ScanningStatePresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"

namespace bramlet::ScanningStatePresenter {

QString headline() {
    return screenText("Inspecting installers and verifying signatures…");
}

std::optional<QString> newestMeaningfulLogLine(const std::vector<std::string>& lines) {
    // Walks from the back and stops at the first line with visible text, so "a", "b ", "  " yields
    // "b"; an empty log falls through to nullopt.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!vessik::Text::trimmedWhitespace(*line).empty()) {
            return verbatim(vessik::TextLines::trimmedHorizontalSpace(*line));
        }
    }
    return std::nullopt;
}

} // namespace bramlet::ScanningStatePresenter
