// The auditor's backends replaced by fakes that answer from what the test set and record what
// they were asked, and a small builder for plug-in records.
#pragma once

#include "app/models/auditor/AuditorBackends.hpp"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bramlet::test {

// A plug-in named `name` (also its id) by "Acme" with one AU copy in /Library.
vessik::AuditedPlugin samplePlugin(const std::string& name);
// A copy of a bundle: format, scope and path; the rest is empty.
vessik::AuditedBundleLocation sampleLocation(vessik::PlugInFormat format,
                                             vessik::InstallScope scope, const std::string& path);

struct FakeAuditorBackends {
    // Each scan answers the next list; the last one is repeated.
    std::deque<std::vector<vessik::AuditedPlugin>> scanResults;
    int scans = 0;

    // Answers by bundle path; an unknown bundle is unsigned.
    std::map<std::filesystem::path, vessik::TrustInspector::SignatureCheck> signatures;
    std::vector<std::filesystem::path> checkedBundles;

    // The runner's last message, or the failure it throws (a PluginProblem).
    std::string uninstallMessage = "Moved 1 system plugin bundle to backup.";
    std::optional<std::string> uninstallFailure;
    std::vector<std::vector<vessik::UninstallManifest::Target>> uninstallRuns;

    std::map<std::string, std::filesystem::path> managerApplications; // by vendor id

    AuditorBackends backends();
};

} // namespace bramlet::test
