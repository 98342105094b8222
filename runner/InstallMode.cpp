/*
 * Runs a batch of install plans and reports its course as events. runInstallMode passes its gates
 * in order: effective user, manifest digest, decoding and backup stamp. Only then does runPlans
 * take the plans one by one in manifest order, and the first one that throws ends the batch.
 * completeBatch sends the closing event on each of these ways out.
 */
#include "runner/InstallMode.hpp"

#include "runner/EventEmitter.hpp"
#include "runner/IdleSleepAssertion.hpp"
#include "runner/ManifestChecks.hpp"
#include "runner/PlanStep.hpp"
#include "runner/PlugInFolders.hpp"
#include "runner/RunnerExitCode.hpp"

#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/PluralText.hpp"
#include "Vessik/base/StopRequest.hpp"
#include "Vessik/protocol/ManifestFile.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include <iostream>
#include <unistd.h>

namespace kestrane {

namespace {

using vessik::RunnerEvent;
using Kind = vessik::RunnerEvent::Kind;

// Returns the exit code it was given, so that a caller can report and return in one statement. The
// list of completed ids stays empty for the ways out that come before any plan has run.
int completeBatch(EventEmitter& events, std::string message, int exitCode,
                  std::vector<vessik::Uuid> completed = {}) {
    RunnerEvent event = makeEvent(Kind::batchCompleted, std::move(message));
    event.exitCode = exitCode;
    event.completedPlanIDs = std::move(completed);
    events.emit(event);
    return exitCode;
}

// Adds the plan's place in the batch. The index counts from 1, so the first of three plans is 1 of
// 3.
RunnerEvent positionedEvent(Kind kind, const vessik::InstallPlan& plan, std::size_t index,
                            std::size_t total, std::string message) {
    RunnerEvent event = planEvent(kind, plan.id, std::move(message));
    event.index = static_cast<std::int64_t>(index);
    event.total = static_cast<std::int64_t>(total);
    return event;
}

// A count of zero still belongs to a plan that succeeded; only the wording differs.
std::string successMessage(std::int64_t verifiedCount) {
    if (verifiedCount > 0) {
        return "Verified " + vessik::pluralized(verifiedCount, "plugin version") + ".";
    }
    return "Installer succeeded, but no plugin version was verified.";
}

int runPlans(vessik::RunnerManifest& manifest, const BatchContext& context) {
    EventEmitter& events = context.events;
    const std::size_t total = manifest.plans.size();
    RunnerEvent started = makeEvent(
        Kind::batchStarted,
        "Starting " + vessik::pluralized(static_cast<std::int64_t>(total), "installation") +
            "\u2026");
    started.total = static_cast<std::int64_t>(total);
    events.emit(started);

    std::vector<vessik::Uuid> completed;
    bool stopSeen = false;
    for (std::size_t position = 0; position < total; ++position) {
        // Tested before the first plan too, so a request made early enough installs nothing.
        // stopSeen carries over a request noticed during the previous plan, which then counts even
        // if the stop file has gone since.
        if (stopSeen || vessik::StopRequest::exists(context.stopFile)) {
            break;
        }
        vessik::InstallPlan& plan = manifest.plans[position];
        const std::size_t index = position + 1;
        events.emit(positionedEvent(Kind::planStarted, plan, index, total,
                                    "[" + std::to_string(index) + "/" + std::to_string(total) +
                                        "] " + plan.label));
        PlanOutcome outcome;
        try {
            outcome = installPlan(plan, context);
        } catch (const std::exception& error) {
            // The failed plan is not among the completed ones: when the third of five throws, the
            // closing event lists two ids, and the fourth and fifth are never started.
            events.emit(positionedEvent(Kind::planFailed, plan, index, total, error.what()));
            return completeBatch(events, std::string("Stopped \u2014 ") + error.what(),
                                 RunnerExitCode::failure, completed);
        }
        completed.push_back(plan.id);
        stopSeen = outcome.stopSeen;
        RunnerEvent succeeded = positionedEvent(Kind::planSucceeded, plan, index, total,
                                                successMessage(outcome.verifiedCount));
        succeeded.verifiedCount = outcome.verifiedCount;
        succeeded.unconfirmedFindings = std::move(outcome.unconfirmedFindings);
        // Read after installPlan has returned, so the event carries the flag as it stands then.
        succeeded.requiresRestart = plan.requiresRestart;
        events.emit(succeeded);
    }

    const auto done = static_cast<std::int64_t>(completed.size());
    // The count decides, not stopSeen: a stop noticed during the last plan still ends in success,
    // because nothing was left out. A manifest without plans also ends here, with a count of 0.
    if (completed.size() == total) {
        return completeBatch(events, "Completed " + vessik::pluralized(done, "package") + ".",
                             RunnerExitCode::success, completed);
    }
    return completeBatch(events,
                         "Stopped as requested after " + vessik::pluralized(done, "package") + ".",
                         RunnerExitCode::failure, completed);
}

} // namespace

int runInstallMode(const InstallOptions& options, const SupervisionTiming& timing) {
    // Made before the root test so that this refusal can be reported as an event as well.
    EventEmitter events(options.events, runEventFileOwner(options.manifest, options.events,
                                                          vessik::RunFolderNames::installRun));
    if (::geteuid() != 0) {
        completeBatch(events, std::string(notRootMessage), RunnerExitCode::failure);
        // The emitter drops events when it has no run owner, so the reason also goes to standard
        // error.
        std::cerr << notRootMessage << "\n";
        return RunnerExitCode::failure;
    }
    // Held until this function returns, on every path.
    const auto sleepAssertion = IdleSleepAssertion::take();

    const auto verified =
        vessik::ManifestFile::readVerified(options.manifest, options.manifestSHA256);
    if (verified.refusal == vessik::ManifestFile::Refusal::symbolicLink) {
        return completeBatch(events, "Manifest path is a symbolic link. Aborting.",
                             RunnerExitCode::failure);
    }
    vessik::RunnerManifest manifest;
    try {
        // Thrown, not returned, so that the other refusals share the handler below and its prefix
        // with decoding and backup stamp errors.
        if (verified.refusal) {
            throw vessik::PluginProblem(
                refusalReason(verified, "Install manifest changed after approval. Aborting."));
        }
        // Decodes the bytes that readVerified returned instead of reading the file again, so a
        // change to the file after that read has no effect on the plans.
        manifest = vessik::RunnerProtocol::decodeRunnerManifest(verified.bytes);
        requireBackupStamp(manifest.backupStamp);
    } catch (const std::exception& error) {
        return completeBatch(events,
                             std::string("Failed to verify install manifest: ") + error.what(),
                             RunnerExitCode::failure);
    }

    // The emitter cannot be copied, so the context refers to the one above, and the events of the
    // plans and of the batch pass through the same lock. The plug-in folders are worked out once
    // for the whole batch.
    const BatchContext context{manifest.backupStamp,
                               manifest.timeoutSeconds,
                               options.stopFile,
                               events,
                               timing,
                               verifiablePlugInFolders(manifestOwner(options.manifest))};
    return runPlans(manifest, context);
}

} // namespace kestrane
