/*
 * Turns the record of a finished run into a verdict, a summary and closing log lines.
 * incompleteReason checks its rules in a fixed order and gives the text that a caller passes to
 * summary as the error message; closingLogLines then works from that summary alone. Counts are
 * taken by matching confirmed IDs against the run's plans, so these plans set both the order and
 * the upper limit. summary needs runPreview to be set, because it reads the preview's plans
 * through it.
 */
#include "Vessik/batch/RunJudgement.hpp"

#include "Vessik/base/TextLines.hpp"
#include "Vessik/batch/BatchReport.hpp"
#include "Vessik/inspection/CrossPlanConflicts.hpp"

#include <algorithm>
#include <set>

namespace vessik::RunJudgement {

namespace {

const char* const missingResults =
    "Missing or inconsistent installation results. Rescan before retrying.";
const char* const exitedEarly =
    "The helper exited before confirming all installations. Rescan before retrying.";

// Whether the runner confirmed the first plans of the run one after another, in run order.
bool confirmedInRunOrder(const BatchRunRecord& run) {
    const auto& confirmed = run.confirmedPlanIDs;
    // Must come before the loop, which uses the same index in both lists. For plans A, B, C, the
    // confirmations A, B pass, A, C fail at index 1, and an empty list passes.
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

std::optional<std::string> incompleteReason(const BatchRunRecord& run, bool stopRequested,
                                            std::int32_t status) {
    const bool fewerConfirmed = run.confirmedPlanIDs.size() < run.runPlans.size();
    if (run.runFailureMessage) {
        return run.runFailureMessage;
    }
    // Comes before the stop rule, so a requested stop does not excuse contradictory results. Past
    // this point the confirmed plans are a leading part of the run.
    if (run.reportedCompletedPlanIDs != run.confirmedPlanIDs || !confirmedInRunOrder(run)) {
        return missingResults;
    }
    // With 2 of 3 plans confirmed and a stop requested, a nonzero status is accepted as the result
    // of stopping. With 3 of 3 confirmed the stop no longer matters, and a nonzero status is still
    // reported below.
    if (stopRequested && fewerConfirmed) {
        return std::nullopt;
    }
    if (status != 0 || fewerConfirmed) {
        return exitedEarly;
    }
    return std::nullopt;
}

PostInstallSummary summary(const BatchRunRecord& run, bool stopRequested,
                           std::optional<std::string> incomplete) {
    std::vector<InstallPlan> started;
    std::vector<InstallPlan> confirmed;
    // Going through the plans with a set for lookup keeps run order and counts a repeated ID once,
    // so completedCount cannot exceed totalPlanned.
    const std::set<Uuid> confirmedIDs(run.confirmedPlanIDs.begin(), run.confirmedPlanIDs.end());
    for (const auto& plan : run.runPlans) {
        if (run.startedPlanIDs.contains(plan.id)) {
            started.push_back(plan);
        }
        if (confirmedIDs.contains(plan.id)) {
            confirmed.push_back(plan);
        }
    }

    std::vector<std::string> restartLabels;
    // Started plans are used, not confirmed ones: an installation that began but was not confirmed
    // may still need a restart. Either the plan's own flag or an ID recorded during the run is
    // enough.
    for (const auto& plan : started) {
        if (plan.requiresRestart || run.restartPlanIDs.contains(plan.id)) {
            restartLabels.push_back(plan.label);
        }
    }
    // Only confirmed drag installs count, judged by the format of their first bundle; the empty
    // test must precede front().
    const bool copiedAnyAU =
        std::any_of(confirmed.begin(), confirmed.end(), [](const InstallPlan& plan) {
            return plan.isDragInstall && !plan.bundles.empty() &&
                   plan.bundles.front().format == PlugInFormat::au;
        });

    const auto completedCount = static_cast<std::int64_t>(confirmed.size());
    const auto totalPlanned = static_cast<std::int64_t>(run.runPlans.size());
    return PostInstallSummary{
        .completedCount = completedCount,
        .totalPlanned = totalPlanned,
        .verifiedVersionCount = run.verifiedVersionTotal,
        .stoppedEarly = completedCount < totalPlanned && stopRequested,
        .errorMessage = std::move(incomplete),
        .outstandingFindings =
            PackageInspector::outstandingFindings(run.runPreview->plans, std::nullopt),
        .unconfirmedFindings = run.collectedUnconfirmedFindings,
        .restartPackages = std::move(restartLabels),
        .copiedAnyAU = copiedAnyAU,
    };
}

std::vector<std::string> closingLogLines(const PostInstallSummary& summary) {
    std::vector<std::string> lines;
    if (!summary.outstandingFindings.empty() || !summary.unconfirmedFindings.empty()) {
        lines.push_back("Updates skipped or unconfirmed after installation");
        // Outstanding findings come first, then unconfirmed ones, under the one heading: one of
        // the first and two of the second give four lines in all.
        for (const auto* findings : {&summary.outstandingFindings, &summary.unconfirmedFindings}) {
            for (const auto& finding : *findings) {
                lines.push_back("  " + BatchEngine::findingLine(finding, false));
            }
        }
    }
    if (summary.copiedAnyAU) {
        lines.push_back("Note: If a copied AU does not show up, rescan plugins in your DAW or "
                        "restart your Mac.");
    }
    if (!summary.restartPackages.empty()) {
        lines.push_back("Restart your Mac to finish \u2014 " +
                        TextLines::joined(summary.restartPackages, ", "));
    }
    return lines;
}

} // namespace vessik::RunJudgement
