/*
 * Builds sample plug-in records and a set of backend callbacks that work on one
 * FakeAuditorBackends object. Each callback reads its answer from the fields the test filled in,
 * and the scan, signature and uninstall callbacks also record the call there, so a test can change
 * answers between calls and inspect the records afterwards.
 */
#include "tests/support/app/AuditorFakes.hpp"

#include "Vessik/base/PluginProblem.hpp"

namespace bramlet::test {

using vessik::AuditedBundleLocation;
using vessik::AuditedPlugin;

AuditedBundleLocation sampleLocation(vessik::PlugInFormat format, vessik::InstallScope scope,
                                     const std::string& path) {
    AuditedBundleLocation location;
    location.format = format;
    location.scope = scope;
    location.path = path;
    return location;
}

// The name also forms the bundle path, so "Echo" is placed at
// /Library/Audio/Plug-Ins/Components/Echo.component.
AuditedPlugin samplePlugin(const std::string& name) {
    AuditedPlugin plugin;
    plugin.id = name;
    plugin.name = name;
    plugin.vendorName = "Acme";
    plugin.formats = {vessik::PlugInFormat::au};
    plugin.locations = {
        sampleLocation(vessik::PlugInFormat::au, vessik::InstallScope::system,
                       "/Library/Audio/Plug-Ins/Components/" + name + ".component")};
    return plugin;
}

// The callbacks capture this, so the fake must stay alive and in place as long as they are used.
AuditorBackends FakeAuditorBackends::backends() {
    return {
        .scan =
            [this] {
                ++scans;
                if (scanResults.empty()) {
                    return std::vector<AuditedPlugin>{};
                }
                std::vector<AuditedPlugin> result = scanResults.front();
                // The last list stays in the queue: with lists A and B, three scans answer A, B,
                // B.
                if (scanResults.size() > 1) {
                    scanResults.pop_front();
                }
                return result;
            },
        .signatureStatus =
            [this](const std::filesystem::path& bundle) {
                // Recorded before the lookup, so unknown bundles and repeated checks appear too.
                checkedBundles.push_back(bundle);
                const auto found = signatures.find(bundle);
                if (found == signatures.end()) {
                    return vessik::TrustInspector::SignatureCheck{
                        vessik::SignatureStatus::unsignedOrInvalid, std::nullopt};
                }
                return found->second;
            },
        .runUninstall =
            [this](const std::vector<vessik::UninstallManifest::Target>& targets) {
                // Recorded before the failure is thrown, so a failed run still shows its targets.
                uninstallRuns.push_back(targets);
                if (uninstallFailure) {
                    throw vessik::PluginProblem(*uninstallFailure);
                }
                return uninstallMessage;
            },
        .managerApplication =
            [this](const vessik::VendorInfo& vendor) -> std::optional<std::filesystem::path> {
            const auto found = managerApplications.find(vendor.id);
            if (found == managerApplications.end()) {
                return std::nullopt;
            }
            return found->second;
        },
    };
}

} // namespace bramlet::test
