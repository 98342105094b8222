/*
 * Turns plan statuses, run states and binary architectures into the text, tint and symbol of a
 * pill. The fixed labels pass through pill(), which looks up their translation, while a format's
 * text is taken over verbatim. planStatusPill() chooses between the run's view and the preview's.
 * The switches have no default, so a compiler that checks enum coverage can point at a newly added
 * value; at run time such a value would fall through to an empty pill.
 */
#include "app/models/StatusPills.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet::StatusPills {

namespace {

// The text serves as the translation key, so pass the untranslated literal. The symbol is a name
// to look up, not a text to show, and stays untranslated.
PillContent pill(const char* text, Tint tint, std::optional<QString> symbol = std::nullopt) {
    return {screenText(text), tint, std::move(symbol)};
}

PillContent runStatePill(const PlanExecutionState& state) {
    using Case = PlanExecutionState::Case;
    switch (state.state) {
    case Case::succeeded:
        // Tested before the count, so a step that succeeded with 3 verified items but needs review
        // shows "Review", not "Verified (3)".
        if (state.needsReview) {
            return pill("Review", Tint::orange, "exclamationmark.triangle.fill");
        }
        // The count is filled in after the look-up, so one translation serves all counts: 3 gives
        // "Verified (3)".
        return {screenText("Verified (%1)").arg(state.verifiedCount), Tint::green,
                "checkmark.circle.fill"};
    case Case::failed:
        return pill("Failed", Tint::red, "xmark.octagon.fill");
    case Case::skippedUpToDate:
        return pill("Skipped", Tint::secondary, "forward.fill");
    case Case::installing:
        return pill("Installing…", Tint::accent, "arrow.triangle.2.circlepath");
    // planStatusPill() sends pending steps to statusPill() instead, so the empty pill below is a
    // fallback.
    case Case::pending:
        break;
    }
    return {};
}

} // namespace

PillContent statusPill(vessik::PlanStatus status) {
    using vessik::PlanStatus;
    switch (status) {
    case PlanStatus::newInstall:
        return pill("New", Tint::blue, "plus.circle.fill");
    case PlanStatus::update:
        return pill("Update", Tint::green, "arrow.up.circle.fill");
    case PlanStatus::upToDate:
        return pill("Up to Date", Tint::secondary, "checkmark");
    case PlanStatus::downgrade:
        return pill("Downgrade", Tint::red, "arrow.down.circle.fill");
    case PlanStatus::flagged:
        return pill("Flagged", Tint::orange, "exclamationmark.triangle.fill");
    case PlanStatus::skipped:
        return pill("Skipped", Tint::secondary);
    case PlanStatus::review:
        return pill("Review", Tint::orange, "eye.fill");
    }
    return {};
}

PillContent planStatusPill(vessik::PlanStatus status,
                           const std::optional<PlanExecutionState>& runState) {
    // The absent state must be ruled out first, because the state is dereferenced from here on. An
    // update whose run state is pending still reads "Update"; once installing, it reads
    // "Installing…".
    if (!runState || runState->state == PlanExecutionState::Case::pending) {
        return statusPill(status);
    }
    return runStatePill(*runState);
}

PillContent architecturePill(vessik::BinaryArchitecture architecture) {
    using vessik::BinaryArchitecture;
    switch (architecture) {
    case BinaryArchitecture::appleSilicon:
        return pill("Apple Silicon", Tint::green, "cpu");
    case BinaryArchitecture::universal:
        return pill("Universal", Tint::blue, "cpu");
    case BinaryArchitecture::intelOnly:
        return pill("Intel-only", Tint::orange, "exclamationmark.circle");
    case BinaryArchitecture::unknown:
        return pill("Unknown", Tint::secondary);
    }
    return {};
}

QString formatPillText(vessik::PlugInFormat format) {
    return verbatim(vessik::textValue(format));
}

} // namespace bramlet::StatusPills
