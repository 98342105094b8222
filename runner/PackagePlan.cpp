/*
 * Takes one package plan from copy to verified install: the package is copied into a scratch
 * folder, the copy's hash is compared with the plan's fingerprint, and the copy is assessed,
 * installed and verified on disk. A step that fails throws, which skips the steps after it, so a
 * hash mismatch ends the plan before the installer starts. The scratch folder is shared by the
 * package copy, the choices file and the installer run, and so has to outlive all three.
 */
#include "runner/InstallerOutput.hpp"
#include "runner/InstallerSupervision.hpp"
#include "runner/PackageCopy.hpp"
#include "runner/PlanStep.hpp"
#include "runner/RootScratchFolder.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/inspection/InstallVerification.hpp"
#include "Vessik/inspection/InstallerChoices.hpp"
#include "Vessik/inspection/TrustInspector.hpp"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace kestrane {

namespace fs = std::filesystem;
using vessik::RunnerEvent;

namespace {

// Explicit settings win outright and are never merged with `choiceIDs`. Without them each ID
// becomes a selected setting: IDs "a" and "b" give two entries, both true, and nothing is listed
// as deselected. Both lists empty gives an empty result, which the caller must handle.
std::vector<vessik::ChoiceSetting> choiceSettings(const vessik::InstallPlan& plan) {
    if (!plan.choiceSettings.empty()) {
        return plan.choiceSettings;
    }
    std::vector<vessik::ChoiceSetting> settings;
    for (const std::string& id : plan.choiceIDs) {
        settings.push_back({.id = id, .selected = true});
    }
    return settings;
}

// The choices go to the installer from root's own file; the preview's file
// (`choiceChangesPlistPath`) lies where the user can write and is never opened.
fs::path writeChoices(const std::vector<vessik::ChoiceSetting>& settings,
                      const RootScratchFolder& scratch) {
    const std::string folder = "bramlet-choices-" + vessik::Uuid::random().toString();
    scratch.createFolder(folder, 0700);
    const auto bytes = vessik::PackageInspector::choiceChangesPlist(settings);
    const std::string file = folder + "/choices.plist";
    const vessik::FileDescriptor fd = scratch.createFile(file, 0600);
    // One write may take only part of the buffer, so `done` marks where the next begins: of 5000
    // bytes, if 4096 go first, the second call starts at offset 4096 with 904 left. An interrupted
    // call is repeated from the same offset.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw std::system_error(errno, std::generic_category(), "Could not write " + file);
        }
        done += static_cast<std::size_t>(written);
    }
    return scratch.path() / file;
}

} // namespace

PlanOutcome installPackagePlan(vessik::InstallPlan& plan, const BatchContext& context) {
    // Everything root writes for this package lives here and goes with it on every path.
    const RootScratchFolder scratch = RootScratchFolder::create();
    const fs::path copyFolder =
        scratch.createFolder("bramlet-package-" + vessik::Uuid::random().toString(), 0700);
    const fs::path package = copyPackage(plan.packagePath, copyFolder);
    if (vessik::Hashing::contentHash(package) != plan.fingerprintHex) {
        throw vessik::PluginProblem(std::string(packageChangedMessage));
    }
    vessik::TrustInspector::assessPackage(package);

    std::vector<std::string> arguments{"-pkg", package.string(), "-target", "/"};
    const auto settings = choiceSettings(plan);
    // The path is tested only for presence: a plan that has one but yields no settings is refused,
    // as running on would install the package's default choices instead.
    if (plan.choiceChangesPlistPath && settings.empty()) {
        throw vessik::PluginProblem("Choice selection is missing. Run a fresh preview.");
    }
    if (!settings.empty()) {
        arguments.push_back("-applyChoiceChangesXML");
        arguments.push_back(writeChoices(settings, scratch).string());
    }

    const InstallerRun run = runInstaller(
        vessik::PluginConstants::toolPath(vessik::PluginConstants::installerPath), arguments,
        plan.id, context.timeoutSeconds, context.stopFile, context.events, scratch, context.timing);
    // Echoed before the status is tested, because the failure message below tells the user that
    // the details are above.
    for (const std::string& line : linesToEcho(run.output)) {
        context.events.emit(planEvent(RunnerEvent::Kind::log, plan.id, "    " + line));
    }
    if (run.status != 0) {
        throw vessik::PluginProblem("installer failed (" + std::to_string(run.status) +
                                    "). Details are above and in /var/log/install.log");
    }
    // Only ever raises the flag; a true value already in the plan survives output that asks for no
    // restart.
    if (requestsRestart(run.output)) {
        plan.requiresRestart = true;
    }
    auto [verifiedCount, findings] =
        vessik::PackageInspector::verifyInstalled(plan, context.plugInFolders);
    // A stop seen during the run does not fail this plan; it is passed to the caller beside the
    // verification result.
    return PlanOutcome{verifiedCount, std::move(findings), run.stopSeen};
}

} // namespace kestrane
