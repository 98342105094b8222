// The state behind the "Installed Plugins" screen, one for the life of the process: the scanned
// plug-ins, the search, chip, selection and sort order the screen edits, the signature checks,
// the uninstall awaiting confirmation and the status banner. Everything runs on the main thread;
// scans, signature checks and the privileged uninstall run on owned workers ("scan",
// "signatures", "uninstall") and come back through the main-thread poster, applied only while
// the view model exists and, for one plug-in, to the entry with the same id at that moment.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/models/Observable.hpp"
#include "app/models/OwnedWorker.hpp"
#include "app/models/auditor/AuditFilter.hpp"
#include "app/models/auditor/AuditSortOption.hpp"
#include "app/models/auditor/AuditorBackends.hpp"
#include "app/models/auditor/AuditorListing.hpp"
#include "app/models/auditor/PendingUninstall.hpp"

#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/model/AuditModels.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bramlet {

class PrivilegedBatchCoordinator;

class PluginAuditorViewModel final : public Observable {
public:
    // Every property below is this view model's to write.
    template <typename T> using Published = bramlet::Published<T, PluginAuditorViewModel>;

    // The real scan, trust inspector and a coordinator of its own.
    explicit PluginAuditorViewModel(AppServices services);
    PluginAuditorViewModel(AppServices services, AuditorBackends backends);
    ~PluginAuditorViewModel() override;

    // Published state, in the order the screen reads it.
    Published<std::vector<vessik::AuditedPlugin>> plugins{*this, "plugins"};
    Published<bool> isScanning{*this, "isScanning", false};
    Published<std::string> searchText{*this, "searchText"};
    Published<AuditFilter> activeFilter{*this, "activeFilter", AuditFilter::all()};
    Published<std::optional<std::string>> selectedPluginID{*this, "selectedPluginID"};
    Published<std::vector<AuditSortComparator>> sortOrder{
        *this, "sortOrder", {comparator(AuditSortOption::name, SortOrder::forward)}};
    Published<bool> isVerifyingSignatures{*this, "isVerifyingSignatures", false};
    Published<std::int64_t> verifiedSignatureCount{*this, "verifiedSignatureCount", 0};
    Published<std::optional<PendingUninstall>> pendingUninstall{*this, "pendingUninstall"};
    Published<bool> isUninstalling{*this, "isUninstalling", false};
    Published<std::optional<std::string>> statusBannerMessage{*this, "statusBannerMessage"};
    Published<bool> statusBannerIsError{*this, "statusBannerIsError", false};

    // Set on the screen's first appearance, so only that one scans.
    bool hasLoadedOnce = false;

    // --- The list ---

    // Requests a scan. During a scan, any number of requests make exactly one more scan after it.
    void refresh();
    // The screen calls this each time it is shown; only the first time scans.
    void screenDidAppear();

    bool matches(const vessik::AuditedPlugin& plugin) const;
    // The plug-ins that pass the chip and the search, in scan order.
    std::vector<vessik::AuditedPlugin> filteredPlugins() const;
    // filteredPlugins sorted by sortOrder: the order the table shows, checks and exports use.
    // As indices into plugins(), and as records.
    std::vector<std::size_t> visibleRows() const;
    std::vector<vessik::AuditedPlugin> visiblePlugins() const;

    // The plug-in of the selection, looked up over all plug-ins (a hidden one included); null
    // when nothing is selected or it is gone. Valid until `plugins` changes.
    const vessik::AuditedPlugin* selectedPlugin() const;

    // Counts over all plug-ins, whatever the search and the chip.
    std::int64_t intelOnlyCount() const;
    std::int64_t duplicateCount() const;

    AuditSortOption currentSortOption() const;
    SortOrder currentSortOrder() const;

    // --- What the screen's controls write ---

    void setSearchText(std::string text);
    void setActiveFilter(AuditFilter filter);
    void select(std::optional<std::string> pluginID);
    // The sort menu: the option alone, in its starting order.
    void chooseSortOption(AuditSortOption option);
    // The direction button: the current option alone, in the opposite order.
    void toggleSortDirection();
    // A click on a sortable column header.
    void sortByColumn(AuditSortKey column);
    // "Clear Filters": the search first, then the chip.
    void clearFilters();
    void dismissBanner();
    void cancelUninstall();

    // --- Signature checks ---

    // Checks the plug-in's first copy. A check of that plug-in still running is not started
    // twice.
    void verifySignature(const std::string& pluginID);
    // Checks every visible unchecked plug-in, strictly one after another.
    void verifyVisibleSignatures();

    // --- Uninstalling ---

    // One copy of a plug-in (a location row's "Remove").
    void requestRemoval(const std::string& pluginName,
                        const vessik::AuditedBundleLocation& location);
    // All copies of a plug-in ("Uninstall…").
    void requestUninstall(const std::string& pluginID);
    // Closes the sheet and removes the copies: user copies to the Trash, then system copies
    // through the runner; sets the banner and rescans. Taken by value: the caller's usually is
    // the one in `pendingUninstall`, which this clears.
    void confirmUninstall(PendingUninstall pending);

    // --- Export and the desktop ---

    // Asks for a file and writes the visible list to it in the format. A failure to produce or
    // write the file is shown in the banner as an error.
    void exportInventory(vessik::PluginAuditor::ExportFormat format);
    // The name the save panel proposes: "Bramlet-Inventory-<yyyy-MM-dd>.<ext>", today's date in
    // the user's time zone.
    std::string proposedInventoryName(vessik::PluginAuditor::ExportFormat format) const;

    // A failure of these two is shown in the banner as an error.
    void revealInFileManager(const std::string& path);
    // Opens the vendor's download page, only when it is an http or https address.
    void openVendorPortal(const vessik::VendorInfo& vendor);
    // Where the vendor's manager application is installed; looked up on every call.
    std::optional<std::filesystem::path> managerApplication(const vessik::VendorInfo& vendor) const;
    void openManagerApplication(const vessik::VendorInfo& vendor);

private:
    struct ScanResult {
        std::vector<vessik::AuditedPlugin> plugins;
        std::vector<CollationKeys> keys;
    };
    struct SignatureTarget {
        std::string id;
        std::filesystem::path bundle;
    };

    void applyScanResult(ScanResult result);
    void storeSignature(const std::string& id, const vessik::TrustInspector::SignatureCheck& check);
    void checkNextVisible(std::shared_ptr<std::vector<SignatureTarget>> targets, std::size_t next);
    void performUninstall(const PendingUninstall& pending);
    void finishUninstall(std::vector<std::string> messages, std::optional<std::string> failure);
    // Shows "<what>: <reason>" in the banner as an error.
    void showFailure(const std::string& what, const std::string& reason);

    AppServices services_;
    std::unique_ptr<PrivilegedBatchCoordinator> ownedCoordinator_;
    AuditorBackends backends_;
    // Collated names of `plugins`, entry by entry; replaced with them.
    std::vector<CollationKeys> collationKeys_;
    bool needsRefresh_ = false;
    // Plug-ins whose single check is running.
    std::set<std::string> singleChecks_;
    // Declared last so they end first: their jobs use the backends and the coordinator.
    OwnedWorker scans_;
    OwnedWorker singleCheckWorker_;
    OwnedWorker visibleCheckWorker_;
    OwnedWorker uninstalls_;
};

} // namespace bramlet
