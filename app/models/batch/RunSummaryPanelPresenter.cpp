/*
 * Turns the outcome of a run into the look of its summary. One chain of cases picks tone and
 * headline, with an error ranking above an early stop and both above a run that went through. The
 * notes and bullets are filled independently of that chain, so a failed run can still carry a
 * restart note and warnings.
 */
#include "app/models/batch/RunSummaryPanelPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/PluralText.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/batch/BatchReport.hpp"

#include <string>

namespace bramlet::RunSummaryPanelPresenter {

RunSummaryLook runSummary(const vessik::PostInstallSummary& summary) {
    RunSummaryLook look;
    // Findings of either kind count as warnings, the unconfirmed ones included.
    const bool hasWarnings =
        !summary.outstandingFindings.empty() || !summary.unconfirmedFindings.empty();
    const bool allDone = summary.completedCount == summary.totalPlanned;
    const std::string counts =
        std::to_string(summary.completedCount) + "/" + std::to_string(summary.totalPlanned);

    // Tested first, so a run that was stopped and also has an error reads "Incomplete", for
    // example "Incomplete — 3/5 packages completed".
    if (summary.errorMessage) {
        look.tone = Tint::orange;
        look.headline = verbatim("Incomplete — " + counts + " packages completed");
    } else if (summary.stoppedEarly) {
        look.tone = Tint::orange;
        look.headline = verbatim("Stopped as Requested — " + counts + " completed");
    } else {
        // Falling short of the plan is enough for orange: 3 of 5 without findings keeps the
        // "Completed" headline but loses the green tone.
        look.tone = allDone && !hasWarnings ? Tint::green : Tint::orange;
        look.headline =
            verbatim(std::string(hasWarnings ? "Completed with Warnings — " : "Completed — ") +
                     vessik::pluralized(summary.completedCount, "package") + ", " +
                     vessik::pluralized(summary.verifiedVersionCount, "version") + " verified");
    }
    // Repeats the conditions that lead to the green tone, so the seal and green always appear
    // together; a change to one needs the same change in the other.
    const bool clean = !summary.errorMessage && !summary.stoppedEarly && allDone && !hasWarnings;
    look.symbol = clean ? "checkmark.seal.fill" : "exclamationmark.triangle.fill";

    // The optional texts stay absent unless their condition holds, which lets a caller tell
    // "nothing to say" from an empty text.
    if (summary.errorMessage) {
        look.errorText = verbatim(*summary.errorMessage);
    }
    if (summary.copiedAnyAU) {
        look.auNote = screenText("If a drag-copied AU does not show up immediately, rescan "
                                 "plugins in your DAW or restart your Mac.");
    }
    if (!summary.restartPackages.empty()) {
        look.restartText =
            screenText("Restart your Mac to finish: %1")
                .arg(verbatim(vessik::TextLines::joined(summary.restartPackages, ", ")));
    }
    // Looping over pointers to the two lists avoids copying them and fixes the bullet order.
    for (const auto* findings : {&summary.outstandingFindings, &summary.unconfirmedFindings}) {
        for (const auto& finding : *findings) {
            look.warningBullets.push_back(findingBullet(finding));
        }
    }
    return look;
}

QString findingBullet(const vessik::Finding& finding) {
    return verbatim("• " + vessik::BatchEngine::findingLine(finding, false));
}

} // namespace bramlet::RunSummaryPanelPresenter
