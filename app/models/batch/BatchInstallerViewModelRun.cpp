// The install run: starting it, the runner's events and the stop request.
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "Vessik/base/ByteCounts.hpp"

#include <algorithm>
#include <utility>

namespace bramlet {
using vessik::RunnerEvent;

namespace {

// An empty message counts as none, so callers fall back to their own wording instead of showing a
// blank failure.
bool hasMessage(const RunnerEvent& event) {
    return event.message && !event.message->empty();
}

} // namespace

// Resets what the previous run published, builds the record, then hands the plans to the worker.
// The flags and run_ are set before the submit, so the first event already finds its run.
void BatchInstallerViewModel::startInstall() {
    if (!canInstall() || !preview()) {
        return;
    }
    std::vector<vessik::InstallPlan> plans = installablePlans();
    isInstalling.set(true);
    stopRequested.set(false);
    postInstallSummary.set(std::nullopt);
    heartbeatNote.set(std::nullopt);
    showLogDrawer.set(true);
    // Stays 0 until the first planStarted event brings an index; the progress bar clamps that to
    // zero finished plans.
    currentInstallIndex.set(0);
    totalInstallCount.set(static_cast<std::int64_t>(plans.size()));
    activePlanID.set(std::nullopt);

    vessik::BatchRunRecord record{.runPlans = plans, .runPreview = preview()};
    for (const auto& plan : plans) {
        record.runPlanIDs.insert(plan.id);
    }
    // Each plan of the preview gets a state, not just those being run. With five plans of which
    // three are installable, three start as pending and two show as skipped.
    std::map<vessik::Uuid, PlanExecutionState> states;
    for (const auto& plan : preview()->plans) {
        states[plan.id] = record.runPlanIDs.contains(plan.id)
                              ? PlanExecutionState::pending()
                              : PlanExecutionState::skippedUpToDate();
    }
    planStates.set(std::move(states));
    appendLog("");
    appendLog("=== Starting Privileged Batch Installation (" + std::to_string(plans.size()) +
              " package(s)) ===");
    run_ = std::move(record);

    // Events and then the end go through the one main-thread queue, so the end always comes
    // after the last event; each step checks that its run is still the one in progress.
    const std::uint64_t number = ++runNumber_;
    // The plans can be moved here because the record holds its own copy and the count was logged
    // above.
    installs_.submit([this, coordinator = coordinator_, plans = std::move(plans),
                      number](const OwnedWorker::Reply& reply) {
        // Wraps a step so that it runs through the reply queue and only if its run is still
        // current. The number is compared when the step runs, not when it is queued, since a new
        // run may start in between.
        const auto inThisRun = [&](std::function<void()> step) {
            reply([this, number, step = std::move(step)] {
                if (runNumber_ == number) {
                    step();
                }
            });
        };
        // The event is copied into the step, because the runner's reference need not outlive the
        // callback while the step runs later. Capturing by reference is fine here, as runBatch
        // returns only after its last callback.
        const auto onEvent = [&](const RunnerEvent& event) {
            inThisRun([this, event] { handleRunnerEvent(event); });
        };
        try {
            const std::int32_t status =
                coordinator->runBatch(plans, installTimeoutSeconds, onEvent);
            inThisRun([this, status] { finishInstall(status); });
        } catch (const std::exception& error) {
            inThisRun(
                [this, message = std::string(error.what())] { finishInstallWithError(message); });
        } catch (...) {
            // Never left without an end: the screen would stay in its installing state.
            inThisRun([this] { finishInstallWithError("Installation failed."); });
        }
    });
}

// Only asks for a stop: the run stays on until runBatch returns and its end is queued. A repeated
// request is ignored, so the log line appears once per request that counts.
void BatchInstallerViewModel::requestStop() {
    if (!isInstalling() || stopRequested()) {
        return;
    }
    stopRequested.set(true);
    coordinator_->requestStop();
    appendLog("Stop requested \u2014 waiting for current package to finish safely\u2026");
}

// Runs on the main thread, one event at a time. Events naming a foreign plan are dropped first,
// then the message is logged, and only then does the kind decide what changes.
void BatchInstallerViewModel::handleRunnerEvent(const RunnerEvent& event) {
    if (!run_) {
        return;
    }
    // An event about a plan this run never handed over says nothing about this run.
    if (event.planID && !run_->runPlanIDs.contains(*event.planID)) {
        // The insert reports true only for the first event of each foreign plan, which keeps a
        // chatty one from flooding the log.
        if (run_->ignoredPlanIDs.insert(*event.planID).second) {
            appendLog("Ignored an event for an unknown plan: " + event.planID->toString());
        }
        return;
    }
    if (hasMessage(event)) {
        appendLog(*event.message);
    }
    switch (event.kind) {
    case RunnerEvent::Kind::batchStarted:
    case RunnerEvent::Kind::log:
        break;
    case RunnerEvent::Kind::planStarted:
        if (event.planID) {
            run_->startedPlanIDs.insert(*event.planID);
            activePlanID.set(event.planID);
            planStates.update(
                [&](auto& states) { states[*event.planID] = PlanExecutionState::installing(); });
        }
        // The index counts from 1, as the progress bar subtracts one to get the finished plans.
        if (event.index) {
            currentInstallIndex.set(*event.index);
        }
        heartbeatNote.set(std::nullopt);
        break;
    case RunnerEvent::Kind::heartbeat:
        heartbeatNote.set(event.message);
        break;
    // Sets the flag even if no request was made here, so the end of the run is judged as stopped
    // whenever the runner says so.
    case RunnerEvent::Kind::stopAcknowledged:
        stopRequested.set(true);
        heartbeatNote.set(event.message);
        break;
    case RunnerEvent::Kind::planSucceeded:
        handlePlanSucceeded(event);
        break;
    case RunnerEvent::Kind::planFailed:
        if (event.planID) {
            const std::string message = hasMessage(event) ? *event.message : "Installation failed.";
            planStates.update(
                [&](auto& states) { states[*event.planID] = PlanExecutionState::failed(message); });
            run_->runFailureMessage = message;
        }
        heartbeatNote.set(std::nullopt);
        break;
    case RunnerEvent::Kind::batchCompleted:
        handleBatchCompleted(event);
        break;
    }
}

// Accepts a plan as confirmed only if its verification result is usable; a rejected event leaves
// totals, states and findings untouched and records a failure message. The caller has checked that
// run_ is set and that a named plan belongs to the run.
void BatchInstallerViewModel::handlePlanSucceeded(const RunnerEvent& event) {
    const std::vector<vessik::Finding> findings =
        event.unconfirmedFindings.value_or(std::vector<vessik::Finding>{});
    auto& collected = run_->collectedUnconfirmedFindings;
    // Without a plan there is nothing to confirm, but the findings are still kept for the end of
    // the run.
    if (!event.planID) {
        collected.insert(collected.end(), findings.begin(), findings.end());
        heartbeatNote.set(std::nullopt);
        return;
    }
    const vessik::Uuid id = *event.planID;
    const auto& confirmed = run_->confirmedPlanIDs;
    // A count of 0 passes only with findings to explain it: 0 with one finding is accepted, 0 with
    // none is not, nor is a missing or negative count. A plan already confirmed is refused, so its
    // versions are never added twice.
    const bool valid = event.verifiedCount && *event.verifiedCount >= 0 &&
                       (*event.verifiedCount > 0 || !findings.empty()) &&
                       std::find(confirmed.begin(), confirmed.end(), id) == confirmed.end();
    if (!valid) {
        run_->runFailureMessage =
            "Invalid or duplicate verification results. Rescan before retrying.";
        return;
    }
    const std::int64_t verified = *event.verifiedCount;
    run_->verifiedVersionTotal = vessik::saturatingAdd(run_->verifiedVersionTotal, verified);
    // Marked for review when nothing was verified or something stayed unconfirmed: 3 verified
    // without findings is a plain success, 3 with one finding needs review.
    planStates.update([&](auto& states) {
        states[id] = PlanExecutionState::succeeded(verified, verified == 0 || !findings.empty());
    });
    run_->confirmedPlanIDs.push_back(id);
    if (event.requiresRestart.value_or(false)) {
        run_->restartPlanIDs.insert(id);
    }
    collected.insert(collected.end(), findings.begin(), findings.end());
    heartbeatNote.set(std::nullopt);
}

void BatchInstallerViewModel::handleBatchCompleted(const RunnerEvent& event) {
    run_->reportedCompletedPlanIDs = event.completedPlanIDs;
    // With five plans, two confirmed and a stop requested, the run counts as stopped early, and a
    // nonzero exit code is then no failure of its own.
    const bool stoppedEarly =
        stopRequested() && run_->confirmedPlanIDs.size() < run_->runPlans.size();
    // A missing exit code is read as 1, so silence never passes for success. A failure message
    // recorded earlier is kept, being more specific than this one.
    if (!run_->runFailureMessage && event.exitCode.value_or(1) != 0 && !stoppedEarly) {
        run_->runFailureMessage = hasMessage(event)
                                      ? *event.message
                                      : "The helper did not confirm a successful installation.";
    }
}

} // namespace bramlet
