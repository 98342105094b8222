/*
 * Chooses what the middle of the screen shows; a search that hides every plug-in leads to the same
 * empty state as a finished scan without results.
 */
#include "app/models/auditor/PluginAuditorViewPresenter.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet::PluginAuditorViewPresenter {

Centre centre(bool isScanning, std::size_t pluginCount, std::size_t shownCount) {
    if (isScanning && pluginCount == 0) {
        return Centre::scanning;
    }
    return shownCount == 0 ? Centre::empty : Centre::table;
}

QString scanningText() {
    return screenText("Scanning /Library and ~/Library audio plugins…");
}

} // namespace bramlet::PluginAuditorViewPresenter
