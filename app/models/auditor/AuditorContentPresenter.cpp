/*
 * Chooses what the middle of the auditor screen shows from the scan flag and two counts, and
 * supplies the texts and banner look that go with it. The functions keep no state, so the caller
 * passes current values each time.
 */
#include "app/models/auditor/AuditorContentPresenter.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet::AuditorContent {

Centre centre(bool isScanning, std::size_t pluginCount, std::size_t shownCount) {
    if (isScanning && pluginCount == 0) {
        return Centre::scanning;
    }
    // During a rescan with 40 plug-ins known and 0 shown, this gives the empty state, not the
    // scanning placeholder.
    return shownCount == 0 ? Centre::empty : Centre::table;
}

QString scanningText() {
    return screenText("Scanning /Library and ~/Library audio plugins…");
}

QString emptyHeadline(std::size_t pluginCount) {
    return pluginCount == 0 ? screenText("No Audio Plugins Found")
                            : screenText("No Plugins Match Your Filter");
}

bool showsClearFilters(const std::string& searchText, const AuditFilter& activeFilter) {
    // The text is tested untrimmed, so blanks alone count as a search here.
    return !searchText.empty() || activeFilter != AuditFilter::all();
}

QString clearFiltersTitle() {
    return screenText("Clear Filters");
}

BannerLook banner(bool isError) {
    return isError ? BannerLook{"exclamationmark.triangle.fill", Tint::red}
                   : BannerLook{"checkmark.circle.fill", Tint::green};
}

} // namespace bramlet::AuditorContent
