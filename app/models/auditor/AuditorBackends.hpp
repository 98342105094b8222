// What the auditor's view model waits on besides the desktop: the scan of the installed
// plug-ins, the signature check of one bundle, the privileged uninstall run and the look-up of a
// vendor's manager application. The program binds the real ones; tests bind fakes.
#pragma once

#include "Vessik/inspection/TrustInspector.hpp"
#include "Vessik/model/AuditModels.hpp"
#include "Vessik/model/RunnerManifest.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bramlet {

class PrivilegedBatchCoordinator;

struct AuditorBackends {
    // Every installed plug-in, sorted by name; blocks until every folder is read, never throws.
    // Runs on the scan worker.
    std::function<std::vector<vessik::AuditedPlugin>()> scan;
    // Blocks while the signing tools run, never throws. Runs on a signatures worker.
    std::function<vessik::TrustInspector::SignatureCheck(const std::filesystem::path& bundle)>
        signatureStatus;
    // Hands system copies to the runner behind one administrator prompt and returns its last
    // message; throws with a sentence for the user when the run failed. Runs on the uninstall
    // worker.
    std::function<std::string(const std::vector<vessik::UninstallManifest::Target>& targets)>
        runUninstall;
    // The installed manager application of a vendor, if any; a few file checks, on the main
    // thread.
    std::function<std::optional<std::filesystem::path>(const vessik::VendorInfo& vendor)>
        managerApplication;
};

// The default scan roots with the shared vendor directory, the trust inspector, and the given
// coordinator's uninstall run (the coordinator must outlive every call).
AuditorBackends systemAuditorBackends(PrivilegedBatchCoordinator& coordinator);

} // namespace bramlet
