// The end of an install run (its judgement, closing log lines and summary) and the report.
#include "app/models/AtomicFile.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "Vessik/base/TextLines.hpp"
#include "Vessik/batch/BatchReport.hpp"
#include "Vessik/inspection/CrossPlanConflicts.hpp"

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace bramlet {

namespace {

const char* const missingResults =
    "Missing or inconsistent installation results. Rescan before retrying.";
const char* const exitedEarly =
    "The helper exited before confirming all installations. Rescan before retrying.";

// Whether the runner confirmed the first plans of the run one after another, in run order.
bool confirmedInRunOrder(const BatchRunRecord& run) {
    const auto& confirmed = run.confirmedPlanIDs;
    if (confirmed.size() > run.runPlans.size()) {
        return false;
    }
    for (std::size_t i = 0; i < confirmed.size(); ++i) {
        if (confirmed[i] != run.runPlans[i].id) {
            return false;
        }
    }
    return true;
}

} // namespace

void BatchInstallerViewModel::finishInstall(std::int32_t status) {
    if (!run_) {
        return;
    }
    const BatchRunRecord& run = *run_;
    const bool fewerConfirmed = run.confirmedPlanIDs.size() < run.runPlans.size();
    std::optional<std::string> message;
    if (run.runFailureMessage) {
        message = run.runFailureMessage;
    } else if (run.reportedCompletedPlanIDs != run.confirmedPlanIDs || !confirmedInRunOrder(run)) {
        message = missingResults;
    } else if (stopRequested() && fewerConfirmed) {
        message = std::nullopt;
    } else if (status != 0 || fewerConfirmed) {
        message = exitedEarly;
    }
    if (message) {
        appendLog("Incomplete \u2014 " + *message);
    }
    finishRun(std::move(message));
}

void BatchInstallerViewModel::finishInstallWithError(const std::string& message) {
    if (!run_) {
        return;
    }
    appendLog("Incomplete \u2014 " + message);
    finishRun(message);
}

void BatchInstallerViewModel::finishRun(std::optional<std::string> message) {
    const BatchRunRecord run = std::move(*run_);
    run_.reset();

    std::vector<vessik::InstallPlan> started;
    std::vector<vessik::InstallPlan> confirmed;
    const std::set<vessik::Uuid> confirmedIDs(run.confirmedPlanIDs.begin(),
                                              run.confirmedPlanIDs.end());
    for (const auto& plan : run.runPlans) {
        if (run.startedPlanIDs.contains(plan.id)) {
            started.push_back(plan);
        }
        if (confirmedIDs.contains(plan.id)) {
            confirmed.push_back(plan);
        }
    }

    const std::vector<vessik::Finding> outstanding =
        vessik::PackageInspector::outstandingFindings(run.runPreview->plans, std::nullopt);
    const auto& unconfirmed = run.collectedUnconfirmedFindings;
    if (!outstanding.empty() || !unconfirmed.empty()) {
        appendLog("Updates skipped or unconfirmed after installation");
        for (const auto* findings : {&outstanding, &unconfirmed}) {
            for (const auto& finding : *findings) {
                appendLog("  " + vessik::BatchEngine::findingLine(finding, false));
            }
        }
    }

    std::vector<std::string> restartLabels;
    for (const auto& plan : started) {
        if (plan.requiresRestart || run.restartPlanIDs.contains(plan.id)) {
            restartLabels.push_back(plan.label);
        }
    }

    const bool copiedAnyAU =
        std::any_of(confirmed.begin(), confirmed.end(), [](const vessik::InstallPlan& plan) {
            return plan.isDragInstall && !plan.bundles.empty() &&
                   plan.bundles.front().format == vessik::PlugInFormat::au;
        });
    if (copiedAnyAU) {
        appendLog("Note: If a copied AU does not show up, rescan plugins in your DAW or restart "
                  "your Mac.");
    }
    if (!restartLabels.empty()) {
        appendLog("Restart your Mac to finish \u2014 " +
                  vessik::TextLines::joined(restartLabels, ", "));
    }

    const auto completedCount = static_cast<std::int64_t>(confirmed.size());
    const auto totalPlanned = static_cast<std::int64_t>(run.runPlans.size());
    postInstallSummary.set(PostInstallSummary{
        .completedCount = completedCount,
        .totalPlanned = totalPlanned,
        .verifiedVersionCount = run.verifiedVersionTotal,
        .stoppedEarly = completedCount < totalPlanned && stopRequested(),
        .errorMessage = std::move(message),
        .outstandingFindings = outstanding,
        .unconfirmedFindings = unconfirmed,
        .restartPackages = std::move(restartLabels),
        .copiedAnyAU = copiedAnyAU,
    });
    isInstalling.set(false);
    activePlanID.set(std::nullopt);
    heartbeatNote.set(std::nullopt);
    retireSession();
    if (completedCount > 0 && onInstallDidFinish) {
        onInstallDidFinish();
    }
}

void BatchInstallerViewModel::exportReport() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         services_.clock.now().time_since_epoch())
                         .count();
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(now).toLocalTime().toString("yyyy-MM-dd-HHmm");
    const auto destination = services_.panels.chooseToSave({
        .title = "Export Batch Install Report",
        .proposedName = "Bramlet-Report-" + stamp.toStdString() + ".txt",
        .allowedExtensions = {"txt", "log"},
    });
    if (!destination) {
        return;
    }
    std::optional<vessik::BatchPreview> shown;
    if (preview()) {
        shown = *preview();
    }
    const std::string text = vessik::BatchEngine::reportText(shown, liveLogLines());

    const auto failure = writeFileAtomically(*destination, text);
    if (!failure) {
        return;
    }
    services_.alerts.present({
        .style = Alert::Style::warning,
        .message = "The report could not be saved.",
        .informativeText = *failure,
        .buttons = {"OK"},
    });
}

} // namespace bramlet
