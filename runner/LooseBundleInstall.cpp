/*
 * Puts one plug-in bundle into a system folder by way of a staging folder beside the destination.
 * The plan's names and location are tested first; the bundle is then copied into staging, made
 * root's and verified there, so a refused copy never reaches the destination. A bundle already in
 * place is moved to the backup folder, and the staged one is moved into the free place. If that
 * last move fails, the old bundle is moved back and the failure is still thrown.
 */
#include "runner/LooseBundleInstall.hpp"

#include "runner/Folders.hpp"
#include "runner/RootScratchFolder.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/StopRequest.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/base/Uuid.hpp"
#include "Vessik/inspection/LooseBundleInspector.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace kestrane {

namespace fs = std::filesystem;
using vessik::PluginProblem;
using vessik::RunnerEvent;
namespace Constants = vessik::PluginConstants;

namespace {

constexpr double toolTimeoutSeconds = 900;
constexpr double quickToolTimeoutSeconds = 60;

// Starts with a space because it is appended to a finished sentence. It holds only until the old
// bundle is moved to the backup folder, so a message for a later step must not use it.
const std::string nothingReplaced = " Nothing was replaced.";

fs::path tool(std::string_view macosPath) {
    return Constants::toolPath(macosPath);
}

void runTool(std::string_view macosPath, const std::vector<std::string>& arguments) {
    vessik::Subprocess::runChecked(tool(macosPath), arguments, toolTimeoutSeconds);
}

// A tool run whose outcome changes nothing that follows.
int runUnchecked(std::string_view macosPath, const std::vector<std::string>& arguments) {
    try {
        return vessik::Subprocess::run(tool(macosPath), arguments, quickToolTimeoutSeconds,
                                       vessik::Subprocess::defaultEnvironment())
            .exitCode;
    } catch (const std::exception&) {
        // Stands for a run that threw, so restorePreviousVersion, which tests for 0, counts it as
        // a failed move and can still report where the backup is.
        return -1;
    }
}

// A signature test of the copy whose failure reads as the step's own sentence.
void requireSignature(const std::vector<std::string>& arguments, const std::string& refusal) {
    try {
        runTool(Constants::codesignPath, arguments);
    } catch (const std::exception&) {
        throw PluginProblem(refusal);
    }
}

// The staging folder beside the destination, so the final move is a rename on one volume;
// made by root with mode 0700 and removed with its content on every way out.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& parent)
        : path_(parent / (".plugin-copy." + vessik::Uuid::random().toString())) {
        // mkdir fails when the name is taken, so a folder made by someone else is never used. The
        // destructor does not run after a throw from here, so that folder is not deleted either.
        if (::mkdir(path_.c_str(), 0700) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Could not create the folder " + path_.string());
        }
    }
    ~StagingFolder() { removeIfPresent(path_); }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The text after the last "/" (none: all of it); "" for a path that ends in "/".
std::string_view lastName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Every way out of the plug-in folder (a "..", a "." or empty piece, a NUL that cuts a name
// short where a tool reads it) is closed before any name of the plan is used. The destination
// may lie in a subfolder: an installed copy can sit in a vendor's folder.
void requirePlainPlan(const vessik::InstallPlan& plan, const vessik::BundleTarget& target) {
    // lastName reads the raw text, so a path ending in "/" gives an empty name, which
    // isPlainBundleName refuses because it is not longer than the extension.
    const std::string folder = vessik::systemFolder(target.format).string();
    const bool plain = !vessik::PathText::hasControlByte(plan.packagePath) &&
                       isPlainBundleName(lastName(plan.packagePath), target.format) &&
                       vessik::PathText::isPlainPathBelow(
                           target.path, folder, vessik::Platform::letterCaseOfNames(folder)) &&
                       isPlainBundleName(lastName(target.path), target.format);
    if (!plain) {
        throw PluginProblem("The plan for " + plan.label + " does not name a plain " +
                            std::string(vessik::bundleExtension(target.format)) + " bundle in " +
                            folder + "." + nothingReplaced);
    }
}

// The staged bundle lies directly in the staging folder, never at it or above it.
fs::path stagedBundlePath(const fs::path& staging, const fs::path& destination,
                          const vessik::InstallPlan& plan) {
    const fs::path staged = staging / destination.filename();
    // The parent test is textual and not enough by itself: for a file name of ".." the path is
    // "staging/..", whose parent_path is still "staging". The name test has to catch that one.
    if (staged.parent_path() != staging ||
        !vessik::PathText::isPlainName(staged.filename().string())) {
        throw PluginProblem("The plan for " + plan.label + " does not name a plain bundle." +
                            nothingReplaced);
    }
    return staged;
}

void requireLocatedAsReviewed(const vessik::BundleTarget& target,
                              const vessik::LooseBundleApproval& approval, const fs::path& source) {
    const std::string name = source.filename().string();
    const auto located =
        vessik::PackageInspector::locateInstalledCopy(vessik::systemFolder(target.format), name);
    if (located.destination.string() != target.path || located.exists != target.exists ||
        located.resolvedFolder != approval.resolvedFolder) {
        throw PluginProblem("The destination for " + name +
                            " changed since review. Run a fresh preview.");
    }
}

// Staged copy: copied, made root's, opened up for reading, and never set-uid or set-gid.
void stageCopy(const fs::path& source, const fs::path& staged) {
    runTool(Constants::dittoPath, {source.string(), staged.string()});
    runTool(Constants::chownPath, {"-R", std::string(Constants::rootOwner), staged.string()});
    // A capital X adds execute only to folders and to files that already have it for someone. A
    // file of mode 0640 becomes 0644, and a set-uid program of mode 4775 becomes 0755.
    runTool(Constants::chmodPath, {"-R", "u+rwX,go+rX,go-w,u-s,g-s", staged.string()});
}

void requireVerifiedCopy(const fs::path& staged, const vessik::LooseBundleApproval& approval) {
    // The staged copy is tested, not the source, because the source can still change after the
    // preview, while the staging folder has mode 0700 and belongs to root.
    requireSignature({"--verify", "--deep", staged.string()},
                     "The copy failed its signature check." + nothingReplaced);
    requireSignature({"--verify", "-R=notarized", "--check-notarization", staged.string()},
                     "The copy is not notarized." + nothingReplaced);
    const std::string teamID = approval.identity.teamID.value_or("");
    if (!teamID.empty()) {
        const std::string refusal =
            "The copy is not signed by Team ID " + teamID + "." + nothingReplaced;
        // The ID is pasted between quotes into the requirement below, so a quote inside it would
        // end the string early and change what codesign tests.
        if (!isPlainTeamID(teamID)) {
            throw PluginProblem(refusal);
        }
        requireSignature(
            {"--verify",
             "-R=anchor apple generic and certificate leaf[subject.OU] = \"" + teamID + "\"",
             staged.string()},
            refusal);
    }
    // The signature tests would also accept another notarized bundle of the same team, such as a
    // different version; the fingerprint ties the copy to the one approved.
    if (vessik::Hashing::bundleFingerprint(staged) != approval.newFingerprint) {
        throw PluginProblem("The copy differs from the plugin you reviewed." + nothingReplaced);
    }
}

// After a failed final move: the previous version goes back only to a free place, and the log
// says "restored" only when the move back succeeded and the bundle is at its place again.
std::string restorePreviousVersion(const fs::path& backupItem, const fs::path& destination) {
    // mv given an existing folder as its target moves the bundle into that folder, so an occupied
    // place has to be ruled out first.
    if (isPresent(destination)) {
        return "    Something else is now at " + destination.string() +
               ". The previous version is in " + backupItem.string();
    }
    const int status = runUnchecked(Constants::mvPath, {backupItem.string(), destination.string()});
    // A zero status alone does not count. If the bundle is still in the backup folder, or no
    // folder is at the destination, the message names the backup path instead so that the user can
    // find it.
    if (status == 0 && isFolder(destination) && !isPresent(backupItem)) {
        return "    Previous version restored";
    }
    return "    The previous version could not be put back. It is in " + backupItem.string();
}

} // namespace

bool installLooseBundle(const vessik::InstallPlan& plan, std::string_view backupStamp,
                        const fs::path& stopFile, EventEmitter& events) {
    if (plan.bundles.empty() || !plan.approval) {
        throw PluginProblem("Missing approval metadata for loose plugin " + plan.label + ".");
    }
    const vessik::BundleTarget& target = plan.bundles.front();
    const vessik::LooseBundleApproval& approval = *plan.approval;
    const fs::path source = plan.packagePath;
    const fs::path destination = target.path;
    const fs::path parent = destination.parent_path();
    const auto log = [&](std::string message) {
        events.emit(planEvent(RunnerEvent::Kind::log, plan.id, std::move(message)));
    };

    requirePlainPlan(plan, target);
    requireLocatedAsReviewed(target, approval, source);
    // First of two comparisons. This one refuses early, before a folder is made or a long copy
    // starts; the one just before the moves catches what changed during staging.
    verifyDestinationUnchanged(destination, parent, approval);
    if (!isPresent(parent)) {
        createFolders(parent, 0755);
    }
    const StagingFolder staging(parent);
    const fs::path staged = stagedBundlePath(staging.path(), destination, plan);
    stageCopy(source, staged);
    requireVerifiedCopy(staged, approval);
    // Done after verification, so a refused copy never gets this far. The s flag acts on links
    // themselves rather than on what they point to. The result is ignored.
    runUnchecked(Constants::xattrPath, {"-drs", "com.apple.quarantine", staged.string()});

    const fs::path backupItem = Constants::backupRoot() / std::string(backupStamp) /
                                std::string(vessik::textValue(target.format)) /
                                destination.filename();
    // An existing folder here would take the old bundle inside it instead of under this name. The
    // test also stops a plan that has nothing to replace.
    if (isPresent(backupItem)) {
        throw PluginProblem(backupItem.string() + " already exists." + nothingReplaced);
    }
    const bool replacesPrevious = !approval.oldFingerprint.empty();
    if (replacesPrevious) {
        createFolders(backupItem.parent_path(), 0755);
        verifyDestinationUnchanged(destination, parent, approval);
        runTool(Constants::mvPath, {destination.string(), backupItem.string()});
        log("    Previous version moved to " + backupItem.string());
    } else {
        verifyDestinationUnchanged(destination, parent, approval);
    }

    // Something may have taken the place since the comparison, and mv would put the staged bundle
    // inside an existing folder. That case goes on to the same failure path as a failed move.
    if (!isPresent(destination)) {
        try {
            runTool(Constants::mvPath, {staged.string(), destination.string()});
            log("    Copied to " + destination.string());
            // Asked only after the move, so a stop request does not undo the installation; the
            // caller just learns of it.
            return vessik::StopRequest::exists(stopFile);
        } catch (const std::exception&) {
            // The copy is not in place; what happens to the previous version follows.
        }
    }
    if (replacesPrevious) {
        log(restorePreviousVersion(backupItem, destination));
    }
    throw PluginProblem("Copy failed while moving " + destination.filename().string() +
                        " into place.");
}

// With an extension of ".vst3", "Tone.VST3" passes: its 9 characters are more than 5 and the last
// 5 match. ".vst3" alone fails, since 5 is not more than 5. The length test also keeps the start
// given to substr from wrapping below zero.
bool isPlainBundleName(std::string_view name, vessik::PlugInFormat format) {
    const std::string_view extension = vessik::bundleExtension(format);
    return vessik::PathText::isPlainName(name) && name.size() > extension.size() &&
           vessik::PathText::equalIgnoringASCIICase(name.substr(name.size() - extension.size()),
                                                    extension);
}

bool isPlainTeamID(std::string_view teamID) {
    if (teamID.empty()) {
        return false;
    }
    for (const char c : teamID) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

void verifyDestinationUnchanged(const fs::path& destination, const fs::path& parent,
                                const vessik::LooseBundleApproval& approval) {
    if (vessik::Hashing::isSymbolicLink(destination)) {
        throw PluginProblem(destination.string() + " became a link after the preview." +
                            nothingReplaced);
    }
    // The link test above covers the last name alone; a link put higher up in the path shows as a
    // different resolved folder.
    if (vessik::Hashing::resolvedRealPath(parent) != approval.resolvedFolder) {
        throw PluginProblem(parent.string() + " now leads somewhere else." + nothingReplaced);
    }
    if (!approval.oldFingerprint.empty()) {
        if (!isFolder(destination)) {
            throw PluginProblem(destination.string() + " disappeared after the preview." +
                                nothingReplaced);
        }
        if (vessik::Hashing::bundleFingerprint(destination) != approval.oldFingerprint) {
            throw PluginProblem(destination.string() + " changed after the preview." +
                                nothingReplaced);
        }
        return;
    }
    if (isPresent(destination)) {
        throw PluginProblem(destination.string() + " appeared after the preview." +
                            nothingReplaced);
    }
}

} // namespace kestrane
