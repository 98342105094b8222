// The inventory export and the requests the detail panel makes of the desktop.
#include "app/models/AtomicFile.hpp"
#include "app/models/auditor/AuditorVendorLinks.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include <QDateTime>

#include <chrono>
#include <exception>

namespace bramlet {

namespace PluginAuditor = vessik::PluginAuditor;

std::string
PluginAuditorViewModel::proposedInventoryName(PluginAuditor::ExportFormat format) const {
    // The time comes from the injected clock, not from Qt, so the proposed name follows whatever
    // clock the services carry.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
        services_.clock.now().time_since_epoch());
    // fromMSecsSinceEpoch gives local time: 23:30 UTC on 4 March 2024 becomes "2024-03-05" in a
    // zone one hour ahead.
    const QString day = QDateTime::fromMSecsSinceEpoch(milliseconds.count()).toString("yyyy-MM-dd");
    return "Bramlet-Inventory-" + day.toStdString() + "." +
           std::string(PluginAuditor::fileExtension(format));
}

void PluginAuditorViewModel::exportInventory(PluginAuditor::ExportFormat format) {
    const std::optional<std::filesystem::path> destination =
        services_.panels.chooseToSave(SavePanelRequest{
            .title = "Export Installed Plugins Inventory",
            .proposedName = proposedInventoryName(format),
            .allowedExtensions = {std::string(PluginAuditor::fileExtension(format))},
        });
    // No destination means no export, and a banner already showing is left alone.
    if (!destination) {
        return;
    }
    std::string bytes;
    try {
        // The list is read after the panel has returned, so the file holds what is visible at that
        // moment. An exception ends the export before the destination is touched.
        bytes = PluginAuditor::exportInventory(visiblePlugins(), format);
    } catch (const std::exception& error) {
        showFailure("Could not export the inventory", error.what());
        return;
    }
    // The writer reports failure by returning a reason instead of throwing; an empty optional
    // means that the file was written.
    if (const std::optional<std::string> reason = writeFileAtomically(*destination, bytes)) {
        showFailure("Could not export the inventory", *reason);
    }
}

// What the user asked for and did not get is said so, never dropped silently.
void PluginAuditorViewModel::showFailure(const std::string& what, const std::string& reason) {
    // The flag goes first, so whoever reacts to the new message already reads it as an error.
    statusBannerIsError.set(true);
    statusBannerMessage.set(what + ": " + reason);
}

void PluginAuditorViewModel::revealInFileManager(const std::string& path) {
    if (const std::optional<std::string> reason = services_.workspace.revealInFileManager(path)) {
        // Only the last path component is named: "/Library/Audio/Reverb.vst3" gives "Could not
        // show Reverb.vst3 in the Finder".
        showFailure("Could not show " + std::filesystem::path(path).filename().string() +
                        " in the Finder",
                    *reason);
    }
}

void PluginAuditorViewModel::openVendorPortal(const vessik::VendorInfo& vendor) {
    const std::optional<QUrl> page = vendorPortalUrl(vendor);
    if (!page) {
        return;
    }
    if (const std::optional<std::string> reason = services_.workspace.openUrl(*page)) {
        showFailure("Could not open " + page->toDisplayString().toStdString(), *reason);
    }
}

std::optional<std::filesystem::path>
PluginAuditorViewModel::managerApplication(const vessik::VendorInfo& vendor) const {
    // The lookup may be unset, because the constructor keeps backends as given once they have a
    // scan.
    if (!vendor.managerName || !backends_.managerApplication) {
        return std::nullopt;
    }
    return backends_.managerApplication(vendor);
}

void PluginAuditorViewModel::openManagerApplication(const vessik::VendorInfo& vendor) {
    if (const std::optional<std::filesystem::path> application = managerApplication(vendor)) {
        services_.workspace.launchApplication(*application);
    }
}

} // namespace bramlet
