#include "Vessik/inspection/InstallVerification.hpp"

#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/base/Versioning.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vessik::PackageInspector {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view versionCheckStep = "Check its version in your DAW or in Finder.";

} // namespace

std::string foundVersionText(const std::string& path, const std::optional<std::string>& version) {
    if (version) {
        return *version;
    }
    std::error_code ec;
    const bool exists = fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
    return exists ? "an unreadable version" : "nothing";
}

std::pair<std::int64_t, std::vector<Finding>> verifyInstalled(const InstallPlan& plan) {
    if (plan.bundles.empty()) {
        return {0,
                {Finding{.kind = Finding::Kind::unconfirmed,
                         .packageLabel = plan.label,
                         .targetVersion = "",
                         .reason = "The package lists no readable plugin versions.",
                         .step = std::string(versionCheckStep)}}};
    }

    std::int64_t verified = 0;
    std::vector<Finding> findings;
    std::vector<std::string> failures;
    for (const BundleTarget& target : plan.bundles) {
        if (target.selected == false) {
            continue;
        }
        const std::optional<std::string> installed =
            Versioning::infoPlistValue(target.path, "CFBundleShortVersionString");
        if (target.otherVersions.empty() && installed &&
            Versioning::isSameVersion(*installed, target.targetVersion)) {
            ++verified;
            continue;
        }
        if (target.selected == true) {
            failures.push_back(target.displayName() + " expected " + target.targetVersion +
                               ", found " + foundVersionText(target.path, installed));
            continue;
        }
        std::vector<std::string> offered{target.targetVersion};
        offered.insert(offered.end(), target.otherVersions.begin(), target.otherVersions.end());
        findings.push_back(
            Finding{.kind = Finding::Kind::unconfirmed,
                    .packageLabel = plan.label,
                    .format = target.format,
                    .path = target.path,
                    .currentVersion = installed,
                    .targetVersion = TextLines::joined(offered, " or "),
                    .reason = target.otherVersions.empty()
                                  ? "It was unclear whether the installer would select this format."
                                  : "The package offers several versions for this plugin.",
                    .step = std::string(versionCheckStep)});
    }
    if (!failures.empty()) {
        throw PluginProblem("Installer finished but verification failed — " +
                            TextLines::joined(failures, " / "));
    }
    return {verified, std::move(findings)};
}

} // namespace vessik::PackageInspector
