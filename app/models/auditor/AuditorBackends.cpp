/*
 * Binds the auditor's backends to the library's scanner, trust inspector and vendor directory, and
 * to the coordinator's uninstall run. Nothing runs while binding; each lambda does its work on the
 * thread that calls it.
 */
#include "app/models/auditor/AuditorBackends.hpp"

#include "app/coordinator/PrivilegedBatchCoordinator.hpp"

#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/audit/VendorDirectory.hpp"

namespace bramlet {

AuditorBackends systemAuditorBackends(PrivilegedBatchCoordinator& coordinator) {
    return {
        .scan =
            [] {
                // The scan roots are asked for on each scan rather than once at binding.
                return vessik::PluginAuditor::scan(vessik::PluginAuditor::defaultScanRoots(),
                                                   vessik::VendorDirectory::shared());
            },
        .signatureStatus =
            [](const std::filesystem::path& bundle) {
                return vessik::TrustInspector::signatureStatus(bundle);
            },
        .runUninstall =
            [&coordinator](const std::vector<vessik::UninstallManifest::Target>& targets) {
                // The coordinator is captured by reference, not owned, and an exception from it
                // passes through to the caller.
                return coordinator.runUninstall(targets);
            },
        .managerApplication =
            [](const vessik::VendorInfo& vendor) {
                return vessik::VendorDirectory::shared().managerAppURL(vendor);
            },
    };
}

} // namespace bramlet
