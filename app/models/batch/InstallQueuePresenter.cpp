/*
 * Builds the display rows of the install queue from plans and the current run inputs, keeping no
 * state of its own. planRow is the centre: it decides whether the plan is left out, derives badge,
 * pills and dimming from that, and calls targetLine for each bundle. Recorded run states reach the
 * badge only during a run or while its summary stands, but a recorded failure message is shown
 * regardless.
 */
#include "app/models/batch/InstallQueuePresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/Versioning.hpp"
#include "Vessik/model/PlanStatus.hpp"

#include <QStringList>

#include <filesystem>

namespace bramlet::InstallQueuePresenter {

namespace {

// Rows of plans the next run leaves out are drawn at this opacity before and after a run.
constexpr double excludedOpacity = 0.65;

// Gives nothing both when no state map was passed and when the plan has no entry, so callers treat
// the two alike.
std::optional<PlanExecutionState> recordedState(const vessik::InstallPlan& plan,
                                                const QueueInputs& inputs) {
    if (inputs.planStates == nullptr) {
        return std::nullopt;
    }
    const auto entry = inputs.planStates->find(plan.id);
    if (entry == inputs.planStates->end()) {
        return std::nullopt;
    }
    return entry->second;
}

// While a run is on or its summary is shown, the recorded state is used even for excluded plans.
// Otherwise older states are ignored, and only an excluded plan gets a state, so that its badge
// reads as skipped.
std::optional<PlanExecutionState> shownRunState(const vessik::InstallPlan& plan, bool excluded,
                                                const QueueInputs& inputs) {
    if (inputs.isInstalling || inputs.hasSummary) {
        return recordedState(plan, inputs);
    }
    if (excluded) {
        return PlanExecutionState::skippedUpToDate();
    }
    return std::nullopt;
}

} // namespace

QString headline(std::size_t installableCount, std::size_t planCount) {
    return screenText("Install Queue (%1 of %2 selected)")
        .arg(static_cast<qulonglong>(installableCount))
        .arg(static_cast<qulonglong>(planCount));
}

QString startingVersionText(const vessik::BundleTarget& target) {
    if (!target.exists) {
        return screenText("new");
    }
    return target.currentVersion ? verbatim(*target.currentVersion) : screenText("unreadable");
}

// The optional selected flag has three meanings here: true is a chosen target, false is one left
// alone, and absent is shown as chosen but marked as an installer option.
TargetLine targetLine(const vessik::BundleTarget& target,
                      const std::set<vessik::PlugInFormat>& enabledFormats) {
    TargetLine line;
    line.fileName = verbatim(std::filesystem::path(target.path).filename().string());
    if (target.selected.value_or(true)) {
        QStringList versions{verbatim(target.targetVersion)};
        // Other versions are alternatives to the target version: an installed 1.2.0 with target
        // 1.3.0 and other version 1.4.0 reads "1.2.0 → 1.3.0 or 1.4.0".
        for (const auto& other : target.otherVersions) {
            versions << verbatim(other);
        }
        line.text = startingVersionText(target) + QStringLiteral(" → ") +
                    versions.join(QStringLiteral(" or "));
        // Existence is checked first, so a new bundle is never dimmed as unchanged.
        const bool unchanged = target.exists && vessik::Versioning::isSameVersion(
                                                    target.currentVersion, target.targetVersion);
        line.tint = unchanged ? Tint::secondary : Tint::primary;
        line.installerOption = !target.selected.has_value();
        return line;
    }
    line.tint = Tint::secondary;
    // Two reasons for an unselected target: its format is allowed but this bundle stays as it is,
    // or the format itself is unchecked.
    if (enabledFormats.contains(target.format)) {
        line.text = screenText("stays at %1 (unchecked; pkg has %2)")
                        .arg(startingVersionText(target), verbatim(target.targetVersion));
    } else {
        line.text =
            screenText("skipped (%1 unchecked)").arg(StatusPills::formatPillText(target.format));
    }
    return line;
}

QString installerOptionText() {
    return screenText("(installer option)");
}

PlanRow planRow(const vessik::InstallPlan& plan, const QueueInputs& inputs) {
    PlanRow row;
    row.excluded = vessik::isLeftOutOfRun(plan, inputs.skipUpToDate);
    // Dimming is lifted for the length of a run, while the label below stays secondary for an
    // excluded plan.
    row.opacity = row.excluded && !inputs.isInstalling ? excludedOpacity : 1.0;
    row.badge = StatusPills::planStatusPill(vessik::status(plan),
                                            shownRunState(plan, row.excluded, inputs));
    row.label = verbatim(plan.label);
    row.labelTint = row.excluded ? Tint::secondary : Tint::primary;
    if (plan.isDragInstall) {
        row.dragCopyPill = PillContent{screenText("Drag-Copy"), Tint::purple, std::nullopt};
    }
    if (plan.requiresRestart) {
        row.restartPill =
            PillContent{screenText("Restart"), Tint::orange, "arrow.counterclockwise"};
    }
    row.signer = verbatim(plan.signer);
    for (const auto format : vessik::selectedFormats(plan)) {
        row.formatPills.push_back(StatusPills::formatPillText(format));
    }
    // Gives the reference below something that outlives the call when no set was passed; a null
    // set then reads as no format allowed.
    static const std::set<vessik::PlugInFormat> noFormats;
    const auto& enabled = inputs.enabledFormats ? *inputs.enabledFormats : noFormats;
    for (const auto& target : plan.bundles) {
        row.targets.push_back(targetLine(target, enabled));
    }
    if (plan.bundles.empty()) {
        row.vendorDefaultsLine = screenText("Vendor defaults — no plugin version metadata listed; "
                                            "verify in your DAW after install.");
    }
    for (const auto& note : plan.notes) {
        row.notes.push_back(verbatim(note));
    }
    // Read from the recorded states and not from the badge's state, so the reason for a failure
    // stays visible after the summary is gone.
    const auto recorded = recordedState(plan, inputs);
    if (recorded && recorded->state == PlanExecutionState::Case::failed) {
        row.failureMessage = verbatim(recorded->failureMessage);
    }
    return row;
}

} // namespace bramlet::InstallQueuePresenter
