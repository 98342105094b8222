/*
 * Pins the text, tint and symbol of the pills for plan statuses, run states, architectures and
 * plug-in formats. The first table shows that a missing or pending run state leaves the preview
 * pill in place, and the second that the run states listed there replace it. The remaining tests
 * compare pills that look alike and check the architectures and format names directly.
 */
#include "app/models/StatusPills.hpp"

#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace bramlet {
namespace {

using vessik::BinaryArchitecture;
using vessik::PlanStatus;
using State = PlanExecutionState;

// Decodes the text as UTF-8 because an expected text can hold characters outside ASCII, as
// "Installing…" does. An empty symbol means that the pill shows none, which differs from an empty
// string.
PillContent pill(const char* text, Tint tint, std::optional<QString> symbol) {
    return {QString::fromUtf8(text), tint, std::move(symbol)};
}

struct PreviewPillCase {
    std::string label;
    PlanStatus status;
    PillContent expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const PreviewPillCase& c, std::ostream* os) {
    *os << c.label;
}

class PreviewStatusPill : public ::testing::TestWithParam<PreviewPillCase> {};

TEST_P(PreviewStatusPill, IsThePlansBadgeBeforeARunAndWhileItWaits) {
    const auto& c = GetParam();
    // The same pill is expected by three routes: from the status alone, with no run state, and
    // with a pending one. For Update each gives the green "Update" pill.
    EXPECT_EQ(StatusPills::statusPill(c.status), c.expected);
    EXPECT_EQ(StatusPills::planStatusPill(c.status, std::nullopt), c.expected);
    EXPECT_EQ(StatusPills::planStatusPill(c.status, State::pending()), c.expected);
}

// Labels become part of the test names, so they must be unique within the table and free of
// spaces: "UpToDate" stands for the pill text "Up to Date".
INSTANTIATE_TEST_SUITE_P(
    Statuses, PreviewStatusPill,
    ::testing::Values(
        PreviewPillCase{"New", PlanStatus::newInstall, pill("New", Tint::blue, "plus.circle.fill")},
        PreviewPillCase{"Update", PlanStatus::update,
                        pill("Update", Tint::green, "arrow.up.circle.fill")},
        PreviewPillCase{"UpToDate", PlanStatus::upToDate,
                        pill("Up to Date", Tint::secondary, "checkmark")},
        PreviewPillCase{"Downgrade", PlanStatus::downgrade,
                        pill("Downgrade", Tint::red, "arrow.down.circle.fill")},
        PreviewPillCase{"Flagged", PlanStatus::flagged,
                        pill("Flagged", Tint::orange, "exclamationmark.triangle.fill")},
        PreviewPillCase{"Skipped", PlanStatus::skipped,
                        pill("Skipped", Tint::secondary, std::nullopt)},
        PreviewPillCase{"Review", PlanStatus::review, pill("Review", Tint::orange, "eye.fill")}),
    test::CaseLabel());

struct RunPillCase {
    std::string label;
    State state;
    PillContent expected;
};
void PrintTo(const RunPillCase& c, std::ostream* os) {
    *os << c.label;
}

class RunStatePill : public ::testing::TestWithParam<RunPillCase> {};

TEST_P(RunStatePill, WinsOverThePreviewStatus) {
    // The status is fixed to a new install, whose own pill is the blue "New". No row below expects
    // that pill, so a row can pass only if the run state decided the result.
    EXPECT_EQ(StatusPills::planStatusPill(PlanStatus::newInstall, GetParam().state),
              GetParam().expected);
}

// The first argument of succeeded() appears in the text, so 3 gives "Verified (3)" and zero is
// still shown as "(0)". A true second argument turns the pill into "Review" and drops the number,
// as with 5. The message of a failure does not appear in the pill either.
INSTANTIATE_TEST_SUITE_P(
    States, RunStatePill,
    ::testing::Values(RunPillCase{"Verified", State::succeeded(3, false),
                                  pill("Verified (3)", Tint::green, "checkmark.circle.fill")},
                      RunPillCase{"VerifiedNone", State::succeeded(0, false),
                                  pill("Verified (0)", Tint::green, "checkmark.circle.fill")},
                      RunPillCase{"Review", State::succeeded(5, true),
                                  pill("Review", Tint::orange, "exclamationmark.triangle.fill")},
                      RunPillCase{"Failed", State::failed("Installer failed (1) — disk full"),
                                  pill("Failed", Tint::red, "xmark.octagon.fill")},
                      RunPillCase{"SkippedUpToDate", State::skippedUpToDate(),
                                  pill("Skipped", Tint::secondary, "forward.fill")},
                      RunPillCase{
                          "Installing", State::installing(),
                          pill("Installing…", Tint::accent, "arrow.triangle.2.circlepath")}),
    test::CaseLabel());

TEST(StatusPills, TheTwoReviewPillsAndTheTwoSkippedPillsDifferOnlyInTheirSymbol) {
    const auto previewReview = StatusPills::statusPill(PlanStatus::review);
    // The status passed here is an update, so the "Review" text can come only from the run state.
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
    // The symbols are checked one by one, as the preview pill must have none at all while the run
    // pill must have a particular one.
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

    // Joining the names into one string makes the test fail on a missing, additional or reordered
    // format as well as on a wrong name.
    QStringList names;
    for (const auto format : vessik::allPlugInFormats) {
        names << StatusPills::formatPillText(format);
    }
    EXPECT_EQ(names.join(' '), "AU VST3 VST2 AAX CLAP");
}

} // namespace
} // namespace bramlet
