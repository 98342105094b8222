/*
 * Checks a finished plan by reading the version of each bundle that was not deselected and
 * comparing it with the target. The path test comes before any read, so a target outside the given
 * folders is never opened. What follows a mismatch depends on how sure the selection was: a
 * certain one becomes a failure, an unknown one becomes a finding for the user. Failures are
 * collected over the whole plan and thrown together at the end.
 */
#include "Vessik/inspection/InstallVerification.hpp"

#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/base/Versioning.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace vessik::PackageInspector {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view versionCheckStep = "Check its version in your DAW or in Finder.";

// Whether the name is a link; `missing` is set when nothing is there (nor below it, then).
bool isLink(const fs::path& path, bool& missing) {
    struct stat info {};
    // lstat examines the name itself, where stat would follow a link and report its target
    // instead.
    if (::lstat(path.c_str(), &info) != 0) {
        missing = true;
        return false;
    }
    return S_ISLNK(info.st_mode);
}

// Below the folder by plain names, and no link from there down to the bundle's Info.plist.
bool isBelowFolder(const std::string& path, const std::string& folder) {
    if (!PathText::isPlainPathBelow(path, folder, Platform::letterCaseOfNames(folder))) {
        return false;
    }
    // The start is cut from the path itself, so it keeps the path's own letter case. The walk then
    // checks what lies below the folder: for folder /P/VST3 and path /P/VST3/A.vst3 it visits
    // A.vst3, Contents and Info.plist, not VST3 itself. The +1 skips the separator and relies on
    // the plain-path check above having passed.
    fs::path step = path.substr(0, folder.size());
    fs::path below = fs::path(path.substr(folder.size() + 1)) / "Contents" / "Info.plist";
    bool missing = false;
    for (const fs::path& piece : below) {
        step /= piece;
        // Once a piece is missing, nothing can exist below it, so the remaining pieces need no
        // lstat.
        if (!missing && isLink(step, missing)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isVerifiablePath(const std::string& path, const std::vector<fs::path>& plugInFolders) {
    for (const fs::path& folder : plugInFolders) {
        if (isBelowFolder(path, folder.string())) {
            return true;
        }
    }
    return false;
}

std::string foundVersionText(const std::string& path, const std::optional<std::string>& version) {
    if (version) {
        return *version;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as something found. A
    // status error is reported as "nothing".
    const bool exists = fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
    return exists ? "an unreadable version" : "nothing";
}

std::pair<std::int64_t, std::vector<Finding>>
verifyInstalled(const InstallPlan& plan, const std::vector<fs::path>& plugInFolders) {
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
        // The selection has three states: false is skipped here, true must verify, and an unset
        // value equals neither and falls through to a finding.
        if (target.selected == false) {
            continue;
        }
        if (!isVerifiablePath(target.path, plugInFolders)) {
            failures.push_back(target.displayName() + " expected " + target.targetVersion +
                               ", not verified (outside the plug-in folders)");
            continue;
        }
        const std::optional<std::string> installed =
            Versioning::infoPlistValue(target.path, "CFBundleShortVersionString");
        // With several versions on offer, a match with targetVersion alone does not settle which
        // one was meant, so it is not counted as confirmed.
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
        // The main target comes first: target 2.1 with the other version 2.0 reads "2.1 or 2.0".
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
    // Thrown after the loop so that one message names every failed bundle; the count and the
    // findings gathered so far are dropped with it.
    if (!failures.empty()) {
        throw PluginProblem("Installer finished but verification failed — " +
                            TextLines::joined(failures, " / "));
    }
    return {verified, std::move(findings)};
}

} // namespace vessik::PackageInspector
