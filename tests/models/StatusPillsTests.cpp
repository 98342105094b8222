#include "app/models/StatusPills.hpp"

#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace bramlet {
namespace {

using vessik::BinaryArchitecture;
using vessik::PlanStatus;
using State = PlanExecutionState;

PillContent pill(const char* text, Tint tint, std::optional<QString> symbol) {
    return {QString::fromUtf8(text), tint, std::move(symbol)};
}

TEST(StatusPills, EveryPreviewStatusHasItsOwnPill) {
    const struct {
        PlanStatus status;
        PillContent expected;
    } cases[] = {
        {PlanStatus::newInstall, pill("New", Tint::blue, "plus.circle.fill")},
        {PlanStatus::update, pill("Update", Tint::green, "arrow.up.circle.fill")},
        {PlanStatus::upToDate, pill("Up to Date", Tint::secondary, "checkmark")},
        {PlanStatus::downgrade, pill("Downgrade", Tint::red, "arrow.down.circle.fill")},
        {PlanStatus::flagged, pill("Flagged", Tint::orange, "exclamationmark.triangle.fill")},
        {PlanStatus::skipped, pill("Skipped", Tint::secondary, std::nullopt)},
        {PlanStatus::review, pill("Review", Tint::orange, "eye.fill")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusPills::statusPill(c.status), c.expected) << c.expected.text.toStdString();
        // Before a run, or while the plan waits in one, the badge is the preview status.
        EXPECT_EQ(StatusPills::planStatusPill(c.status, std::nullopt), c.expected);
        EXPECT_EQ(StatusPills::planStatusPill(c.status, State::pending()), c.expected);
    }
}

TEST(StatusPills, AnyRunStateButPendingWinsOverThePreviewStatus) {
    const struct {
        State state;
        PillContent expected;
    } cases[] = {
        {State::succeeded(3, false), pill("Verified (3)", Tint::green, "checkmark.circle.fill")},
        {State::succeeded(0, false), pill("Verified (0)", Tint::green, "checkmark.circle.fill")},
        {State::succeeded(5, true), pill("Review", Tint::orange, "exclamationmark.triangle.fill")},
        {State::failed("Installer failed (1) — disk full"),
         pill("Failed", Tint::red, "xmark.octagon.fill")},
        {State::skippedUpToDate(), pill("Skipped", Tint::secondary, "forward.fill")},
        {State::installing(), pill("Installing…", Tint::accent, "arrow.triangle.2.circlepath")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusPills::planStatusPill(PlanStatus::newInstall, c.state), c.expected)
            << c.expected.text.toStdString();
    }
}

TEST(StatusPills, TheTwoReviewPillsAndTheTwoSkippedPillsDifferOnlyInTheirSymbol) {
    const auto previewReview = StatusPills::statusPill(PlanStatus::review);
    const auto runReview =
        StatusPills::planStatusPill(PlanStatus::update, State::succeeded(1, true));
    EXPECT_EQ(previewReview.text, runReview.text);
    EXPECT_EQ(previewReview.tint, runReview.tint);
    EXPECT_NE(previewReview.symbol, runReview.symbol);

    const auto previewSkipped = StatusPills::statusPill(PlanStatus::skipped);
    const auto runSkipped =
        StatusPills::planStatusPill(PlanStatus::skipped, State::skippedUpToDate());
    EXPECT_EQ(previewSkipped.text, runSkipped.text);
    EXPECT_EQ(previewSkipped.tint, runSkipped.tint);
    EXPECT_EQ(previewSkipped.symbol, std::nullopt);
    EXPECT_EQ(runSkipped.symbol, QString("forward.fill"));
}

TEST(StatusPills, ArchitecturesAndFormats) {
    EXPECT_EQ(StatusPills::architecturePill(BinaryArchitecture::appleSilicon),
              pill("Apple Silicon", Tint::green, "cpu"));
    EXPECT_EQ(StatusPills::architecturePill(BinaryArchitecture::universal),
              pill("Universal", Tint::blue, "cpu"));
    EXPECT_EQ(StatusPills::architecturePill(BinaryArchitecture::intelOnly),
              pill("Intel-only", Tint::orange, "exclamationmark.circle"));
    EXPECT_EQ(StatusPills::architecturePill(BinaryArchitecture::unknown),
              pill("Unknown", Tint::secondary, std::nullopt));

    QStringList names;
    for (const auto format : vessik::allPlugInFormats) {
        names << StatusPills::formatPillText(format);
    }
    EXPECT_EQ(names.join(' '), "AU VST3 VST2 AAX CLAP");
}

} // namespace
} // namespace bramlet
