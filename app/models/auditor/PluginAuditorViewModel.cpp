// Construction, the scan and the list: filter, search, sort and counts.
#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include "app/coordinator/PrivilegedBatchCoordinator.hpp"

#include <algorithm>

namespace bramlet {

using vessik::AuditedPlugin;

// Passes empty backends on, which the other constructor takes as the request for the real ones.
PluginAuditorViewModel::PluginAuditorViewModel(AppServices services)
    : PluginAuditorViewModel(services, AuditorBackends{}) {}

// Only `scan` is tested below: backends without it are replaced as a whole, while backends that
// have it stay as given, even with other members unset.
PluginAuditorViewModel::PluginAuditorViewModel(AppServices services, AuditorBackends backends)
    : services_(services), backends_(std::move(backends)),
      scans_(*this, services, "scan", WorkPriority::userInitiated),
      singleCheckWorker_(*this, services, "signatures", WorkPriority::utility),
      visibleCheckWorker_(*this, services, "signatures", WorkPriority::utility),
      uninstalls_(*this, services, "uninstall", WorkPriority::standard) {
    // Without backends of its own, the view model runs the real ones through a coordinator that
    // it owns for its whole life.
    if (!backends_.scan) {
        ownedCoordinator_ = std::make_unique<PrivilegedBatchCoordinator>();
        backends_ = systemAuditorBackends(*ownedCoordinator_);
    }
}

// The workers, declared last, finish their queued jobs before the backends and coordinator they
// call go away; the results they hand back find the view model gone and are dropped.
PluginAuditorViewModel::~PluginAuditorViewModel() = default;

// isScanning also serves as the lock that keeps one scan at a time. A request made meanwhile only
// raises needsRefresh_, which applyScanResult consumes when the running scan is done.
void PluginAuditorViewModel::refresh() {
    if (isScanning()) {
        needsRefresh_ = true;
        return;
    }
    isScanning.set(true);
    scans_.run(
        [scan = backends_.scan] {
            // This job runs on the worker, so it captures a copy of the scan function and not the
            // view model, whose state belongs to the main thread.
            ScanResult result;
            result.plugins = scan();
            // Computed from the very list that is handed back, so key n belongs to plug-in n. Both
            // travel in one ScanResult to keep them paired.
            result.keys = collationKeysFor(result.plugins);
            return result;
        },
        [this](ScanResult result) { applyScanResult(std::move(result)); });
}

void PluginAuditorViewModel::screenDidAppear() {
    if (hasLoadedOnce) {
        return;
    }
    hasLoadedOnce = true;
    refresh();
}

void PluginAuditorViewModel::applyScanResult(ScanResult result) {
    // The keys follow the list: an observer told of the change still reads the old pair.
    plugins.set(std::move(result.plugins));
    collationKeys_ = std::move(result.keys);
    // Must come before the refresh below, which would otherwise find a scan running, raise
    // needsRefresh_ again and start nothing.
    isScanning.set(false);
    // The selection is dropped only when its id is missing from the new list. A selected plug-in
    // that the search or chip hides stays selected.
    if (selectedPluginID() && selectedPlugin() == nullptr) {
        selectedPluginID.set(std::nullopt);
    }
    if (needsRefresh_) {
        needsRefresh_ = false;
        refresh();
    }
}

// Builds the query anew on each call. For the whole list use filteredRows, which gets one query
// for all rows.
bool PluginAuditorViewModel::matches(const AuditedPlugin& plugin) const {
    return activeFilter().passes(plugin) && matchesQuery(plugin, searchQuery(searchText()));
}

std::vector<AuditedPlugin> PluginAuditorViewModel::filteredPlugins() const {
    std::vector<AuditedPlugin> shown;
    for (std::size_t row : filteredRows(plugins(), activeFilter(), searchQuery(searchText()))) {
        shown.push_back(plugins()[row]);
    }
    return shown;
}

// Sorts positions, not records: plugins() and collationKeys_ keep the scan order, so one index
// fits both. A filter that passes entries 0, 2 and 5 gives {0, 2, 5}, which sorting may turn into
// {5, 0, 2}. The indices are stale once `plugins` is replaced.
std::vector<std::size_t> PluginAuditorViewModel::visibleRows() const {
    std::vector<std::size_t> rows =
        filteredRows(plugins(), activeFilter(), searchQuery(searchText()));
    sortRows(rows, plugins(), collationKeys_, sortOrder());
    return rows;
}

std::vector<AuditedPlugin> PluginAuditorViewModel::visiblePlugins() const {
    std::vector<AuditedPlugin> shown;
    for (std::size_t row : visibleRows()) {
        shown.push_back(plugins()[row]);
    }
    return shown;
}

const AuditedPlugin* PluginAuditorViewModel::selectedPlugin() const {
    if (!selectedPluginID()) {
        return nullptr;
    }
    const auto found =
        std::find_if(plugins().begin(), plugins().end(),
                     [&](const AuditedPlugin& plugin) { return plugin.id == *selectedPluginID(); });
    return found == plugins().end() ? nullptr : &*found;
}

std::int64_t PluginAuditorViewModel::intelOnlyCount() const {
    return std::count_if(plugins().begin(), plugins().end(), [](const AuditedPlugin& plugin) {
        return plugin.architecture == vessik::BinaryArchitecture::intelOnly;
    });
}

std::int64_t PluginAuditorViewModel::duplicateCount() const {
    return std::count_if(plugins().begin(), plugins().end(),
                         [](const AuditedPlugin& plugin) { return plugin.hasShadowingDuplicate; });
}

AuditSortOption PluginAuditorViewModel::currentSortOption() const {
    return bramlet::currentSortOption(sortOrder());
}

SortOrder PluginAuditorViewModel::currentSortOrder() const {
    return bramlet::currentSortOrder(sortOrder());
}

void PluginAuditorViewModel::setSearchText(std::string text) {
    searchText.set(std::move(text));
}

void PluginAuditorViewModel::setActiveFilter(AuditFilter filter) {
    activeFilter.set(filter);
}

// The id is not checked against the list. An unknown one makes selectedPlugin return null, and the
// next scan result clears it if it is still missing.
void PluginAuditorViewModel::select(std::optional<std::string> pluginID) {
    selectedPluginID.set(std::move(pluginID));
}

void PluginAuditorViewModel::chooseSortOption(AuditSortOption option) {
    sortOrder.set({comparator(option, startingOrder(option))});
}

void PluginAuditorViewModel::toggleSortDirection() {
    // Option and direction are both read from the old sortOrder before the set replaces it, so the
    // option survives and only the direction flips.
    sortOrder.set({comparator(currentSortOption(), opposite(currentSortOrder()))});
}

void PluginAuditorViewModel::sortByColumn(AuditSortKey column) {
    sortOrder.set(afterHeaderClick(sortOrder(), column));
}

void PluginAuditorViewModel::clearFilters() {
    searchText.set(std::string());
    activeFilter.set(AuditFilter::all());
}

void PluginAuditorViewModel::dismissBanner() {
    statusBannerMessage.set(std::nullopt);
}

void PluginAuditorViewModel::cancelUninstall() {
    pendingUninstall.set(std::nullopt);
}

} // namespace bramlet
