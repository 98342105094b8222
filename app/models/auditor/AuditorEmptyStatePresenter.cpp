/*
 * Picks the texts shown when the plug-in list has no rows: the headline depends on the count
 * passed in, and the clear button on whether a search or a chip narrows the list.
 */
#include "app/models/auditor/AuditorEmptyStatePresenter.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet::AuditorEmptyStatePresenter {

QString headline(std::size_t pluginCount) {
    return pluginCount == 0 ? screenText("No Audio Plugins Found")
                            : screenText("No Plugins Match Your Filter");
}

bool showsClearFilters(const std::string& searchText, const AuditFilter& activeFilter) {
    return !searchText.empty() || activeFilter != AuditFilter::all();
}

QString clearFiltersTitle() {
    return screenText("Clear Filters");
}

} // namespace bramlet::AuditorEmptyStatePresenter
