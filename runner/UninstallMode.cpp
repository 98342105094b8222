/*
 * Runs an uninstall from its manifest: root test, verified read, decoding, stamp check, then the
 * moves. Each path out of the run ends in one completion event whose exit code is also the process
 * status, sent either here or by `removeUninstallTargets`. No target is touched until the whole
 * manifest has been accepted.
 */
#include "runner/UninstallMode.hpp"

#include "runner/ManifestChecks.hpp"
#include "runner/RunnerExitCode.hpp"

#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/protocol/ManifestFile.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include <iostream>
#include <unistd.h>

namespace kestrane {

// Uninstall mode's batchCompleted never carries completedPlanIDs.
int completeUninstallRun(EventEmitter& events, std::string message, int exitCode) {
    vessik::RunnerEvent event =
        makeEvent(vessik::RunnerEvent::Kind::batchCompleted, std::move(message));
    event.exitCode = exitCode;
    events.emit(event);
    return exitCode;
}

int runUninstallMode(const UninstallOptions& options) {
    // Made before the root test so that even that refusal can be reported as an event.
    EventEmitter events(options.events, runEventFileOwner(options.uninstallManifest, options.events,
                                                          vessik::RunFolderNames::uninstallRun));
    if (::geteuid() != 0) {
        completeUninstallRun(events, std::string(notRootMessage), RunnerExitCode::failure);
        std::cerr << notRootMessage << "\n";
        return RunnerExitCode::failure;
    }
    const auto verified =
        vessik::ManifestFile::readVerified(options.uninstallManifest, options.manifestSHA256);
    // Answered outside the try block, so its message goes out without the "Failed to verify"
    // prefix that the other refusals get.
    if (verified.refusal == vessik::ManifestFile::Refusal::symbolicLink) {
        return completeUninstallRun(events, "Uninstall manifest path is a symbolic link. Aborting.",
                                    RunnerExitCode::failure);
    }
    vessik::UninstallManifest manifest;
    try {
        if (verified.refusal) {
            throw vessik::PluginProblem(
                refusalReason(verified, "Uninstall manifest changed after approval. Aborting."));
        }
        manifest = vessik::RunnerProtocol::decodeUninstallManifest(verified.bytes);
        // Must pass before any move, since the stamp becomes part of the backup folder's name.
        requireBackupStamp(manifest.backupStamp);
    } catch (const std::exception& error) {
        return completeUninstallRun(
            events, std::string("Failed to verify uninstall manifest: ") + error.what(),
            RunnerExitCode::failure);
    }
    return removeUninstallTargets(manifest, events);
}

} // namespace kestrane
