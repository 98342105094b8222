// The moves of uninstall mode. Every target is tested as root right before its move: it must be
// a real bundle folder of its format's extension whose parent resolves inside that format's
// system folder. Nothing is ever deleted; the first refusal ends the run and earlier moves stay.
#include "runner/Folders.hpp"
#include "runner/RunnerExitCode.hpp"
#include "runner/UninstallMode.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/PluralText.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/base/Uuid.hpp"

namespace kestrane {

namespace fs = std::filesystem;
using vessik::PluginProblem;
using vessik::RunnerEvent;

namespace {

constexpr double moveTimeoutSeconds = 900;

// "." and ".." removed and trailing slashes dropped, so the last component is the bundle's name.
fs::path standardized(const std::string& path) {
    fs::path url = fs::path(path).lexically_normal();
    while (!url.has_filename() && url.has_parent_path() && url != url.root_path()) {
        url = url.parent_path();
    }
    return url;
}

std::string extensionOf(const fs::path& url) {
    const std::string extension = url.extension().string();
    return extension.size() > 1 ? vessik::Text::lowercased(extension) : std::string();
}

// Returns the bundle as found through its parent's real path: the move goes there, so a link the
// caller can change on the way to the bundle cannot redirect root's move after the tests.
fs::path requireUninstallable(const fs::path& bundle, vessik::PlugInFormat format) {
    if (extensionOf(bundle) != vessik::bundleExtension(format)) {
        throw PluginProblem("Refusing to remove " + bundle.filename().string() +
                            ": extension does not match " + std::string(vessik::textValue(format)) +
                            ".");
    }
    if (vessik::Hashing::isSymbolicLink(bundle)) {
        throw PluginProblem("Refusing to remove symlink: " + bundle.string());
    }
    if (!isFolder(bundle)) {
        throw PluginProblem("Plugin bundle not found: " + bundle.string());
    }
    const fs::path systemFolder = vessik::systemFolder(format);
    const std::string realParent = vessik::Hashing::resolvedRealPath(bundle.parent_path());
    std::string realFolder;
    try {
        realFolder = vessik::Hashing::resolvedRealPath(systemFolder);
    } catch (const std::exception&) {
        realFolder = systemFolder.string();
    }
    // Compared as the volume compares names: where letter case counts, ".../vst3" is a folder
    // of its own beside ".../VST3".
    if (!vessik::PathText::isAtOrBelow(realParent, realFolder,
                                       vessik::Platform::letterCaseOfNames(realFolder))) {
        throw PluginProblem("Refusing to remove " + bundle.string() + ": outside " +
                            systemFolder.string() + ".");
    }
    return fs::path(realParent) / bundle.filename();
}

// The bundle's name in the backup folder, or a fresh variant when that name is taken.
fs::path backupDestination(const fs::path& formatFolder, const fs::path& bundle,
                           vessik::PlugInFormat format) {
    const fs::path destination = formatFolder / bundle.filename();
    if (!isPresent(destination)) {
        return destination;
    }
    const std::string suffix = vessik::Uuid::random().toString().substr(0, 6);
    return formatFolder /
           (bundle.stem().string() + "-" + suffix + std::string(vessik::bundleExtension(format)));
}

void moveToBackup(const vessik::UninstallManifest::Target& target, const fs::path& backupFolder,
                  EventEmitter& events) {
    const fs::path bundle = standardized(target.path);
    const fs::path resolvedBundle = requireUninstallable(bundle, target.format);
    const fs::path formatFolder = backupFolder / std::string(vessik::textValue(target.format));
    createFolders(formatFolder, 0755);
    const fs::path destination = backupDestination(formatFolder, bundle, target.format);
    vessik::Subprocess::runChecked(
        vessik::PluginConstants::toolPath(vessik::PluginConstants::mvPath),
        {resolvedBundle.string(), destination.string()}, moveTimeoutSeconds);
    events.emit(makeEvent(RunnerEvent::Kind::log,
                          "Moved " + bundle.string() + " \u2192 " + destination.string()));
}

} // namespace

int removeUninstallTargets(const vessik::UninstallManifest& manifest, EventEmitter& events) {
    const fs::path backupFolder =
        vessik::PluginConstants::backupRoot() / ("Uninstalled-" + manifest.backupStamp);
    try {
        for (const auto& target : manifest.targets) {
            moveToBackup(target, backupFolder, events);
        }
    } catch (const std::exception& error) {
        return completeUninstallRun(events, error.what(), RunnerExitCode::failure);
    }
    const auto count = static_cast<std::int64_t>(manifest.targets.size());
    return completeUninstallRun(events,
                                "Removed " + vessik::pluralized(count, "plugin bundle") +
                                    " (backed up to " + backupFolder.string() + ").",
                                RunnerExitCode::success);
}

} // namespace kestrane
