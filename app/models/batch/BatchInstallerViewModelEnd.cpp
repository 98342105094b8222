// The end of an install run (the library judges it; this applies the judgement) and the report.
#include "app/models/AtomicFile.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "Vessik/batch/BatchReport.hpp"
#include "Vessik/batch/RunJudgement.hpp"

#include <QDateTime>

#include <chrono>

namespace bramlet {

// Does nothing when no run is on, so a second end cannot publish another summary. The status alone
// does not decide the outcome: the record and the stop flag are judged with it.
void BatchInstallerViewModel::finishInstall(std::int32_t status) {
    if (!run_) {
        return;
    }
    // Has to come before finishRun, which moves the record out of run_.
    std::optional<std::string> message =
        vessik::RunJudgement::incompleteReason(*run_, stopRequested(), status);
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

// Needs run_ to be set; both callers check it. The record is moved to a local and run_ reset
// first, so whatever the setters below trigger already finds no run in progress.
void BatchInstallerViewModel::finishRun(std::optional<std::string> message) {
    const vessik::BatchRunRecord run = std::move(*run_);
    run_.reset();
    vessik::PostInstallSummary summary =
        vessik::RunJudgement::summary(run, stopRequested(), std::move(message));
    for (std::string& line : vessik::RunJudgement::closingLogLines(summary)) {
        appendLog(std::move(line));
    }
    // Read now because the next line moves the summary away; the closing log lines were taken from
    // it earlier for the same reason.
    const bool completedAny = summary.completedCount > 0;
    postInstallSummary.set(std::move(summary));
    // Cleared after the summary is set, so the queue rows, which show recorded states while either
    // holds, have no gap between the two.
    isInstalling.set(false);
    activePlanID.set(std::nullopt);
    heartbeatNote.set(std::nullopt);
    retireSession();
    if (completedAny && onInstallDidFinish) {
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
    // Stays empty when nothing has been scanned; the report is then built from the log lines
    // alone.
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
