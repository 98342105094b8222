/*
 * Checks the panel shown after a batch run: its headline with tone and symbol, and the error text,
 * notes and warning bullets below it. A table of summaries drives the headline test, one case for
 * each kind of outcome, while a second test fills the remaining fields and then repeats the call
 * with a run that has nothing to report. The summaries are plain values passed straight to the
 * presenter, so no run takes place.
 */
#include "app/models/batch/RunSummaryPanelPresenter.hpp"

#include "tests/models/BatchPresenterSamples.hpp"
#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using namespace RunSummaryPanelPresenter;

// One summary and the look expected for it; the label names the case in the test output.
struct HeadlineCase {
    std::string label;
    vessik::PostInstallSummary summary;
    Tint tone;
    const char* symbol;
    const char* headline;
};
// GoogleTest finds this overload through the type's namespace and prints the label in failure
// messages, where it would otherwise dump the struct's bytes.
void PrintTo(const HeadlineCase& c, std::ostream* os) {
    *os << c.label;
}

class BatchRunSummaryHeadline : public ::testing::TestWithParam<HeadlineCase> {};

TEST_P(BatchRunSummaryHeadline, ItsToneAndSymbol) {
    const HeadlineCase& c = GetParam();
    const auto look = runSummary(c.summary);
    // The expected headlines contain a dash outside ASCII, so they are converted from UTF-8 before
    // the comparison.
    EXPECT_EQ(look.headline, QString::fromUtf8(c.headline));
    EXPECT_EQ(look.tone, c.tone);
    EXPECT_EQ(look.symbol, c.symbol);
}

// Singular and plural follow each number on its own: 3 packages and 7 versions, 1 package and 1
// version, and the plural again for 0 versions. A stopped run shows completed over planned
// instead, 2/5 here.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRunSummaryHeadline,
    ::testing::Values(
        HeadlineCase{"Completed",
                     {.completedCount = 3, .totalPlanned = 3, .verifiedVersionCount = 7},
                     Tint::green,
                     "checkmark.seal.fill",
                     "Completed — 3 packages, 7 versions verified"},
        HeadlineCase{"CompletedWithWarnings",
                     {.completedCount = 1,
                      .totalPlanned = 1,
                      .verifiedVersionCount = 0,
                      .unconfirmedFindings = {test::skippedFinding(
                          "/Library/Audio/Plug-Ins/Components/Synth.component")}},
                     Tint::orange,
                     "exclamationmark.triangle.fill",
                     "Completed with Warnings — 1 package, 0 versions verified"},
        // Fewer plans than planned without error, stop or warning: plain headline, orange.
        HeadlineCase{"FewerThanPlanned",
                     {.completedCount = 1, .totalPlanned = 2, .verifiedVersionCount = 1},
                     Tint::orange,
                     "exclamationmark.triangle.fill",
                     "Completed — 1 package, 1 version verified"},
        HeadlineCase{"Stopped",
                     {.completedCount = 2, .totalPlanned = 5, .stoppedEarly = true},
                     Tint::orange,
                     "exclamationmark.triangle.fill",
                     "Stopped as Requested — 2/5 completed"},
        // An error wins, even when every package completed; always " packages completed".
        HeadlineCase{"AnErrorWinsOverAStopAndACompleteCount",
                     {.completedCount = 1,
                      .totalPlanned = 1,
                      .verifiedVersionCount = 1,
                      .stoppedEarly = true,
                      .errorMessage = "Installation failed."},
                     Tint::orange,
                     "exclamationmark.triangle.fill",
                     "Incomplete — 1/1 packages completed"}),
    test::CaseLabel());

TEST(BatchRunSummary, ErrorNotesRestartsAndBulletsOutstandingFirst) {
    auto outstanding = test::skippedFinding("/Library/Audio/Plug-Ins/Components/Synth.component");
    vessik::Finding unconfirmed{.kind = vessik::Finding::Kind::unconfirmed,
                                .packageLabel = "Drums.pkg",
                                .reason = "No version was found.",
                                .step = "Check in your DAW."};
    const vessik::PostInstallSummary summary{.completedCount = 1,
                                             .totalPlanned = 2,
                                             .errorMessage = "Disk full. Nothing was replaced.",
                                             .outstandingFindings = {outstanding},
                                             .unconfirmedFindings = {unconfirmed},
                                             .restartPackages = {"Synth.pkg", "Drums.pkg"},
                                             .copiedAnyAU = true};
    const auto look = runSummary(summary);
    EXPECT_EQ(look.errorText, "Disk full. Nothing was replaced.");
    // ASSERT ends the test if the note is absent, because the next line dereferences the optional.
    ASSERT_TRUE(look.auNote);
    EXPECT_TRUE(look.auNote->startsWith("If a drag-copied AU does not show up immediately"));
    EXPECT_EQ(look.restartText, "Restart your Mac to finish: Synth.pkg, Drums.pkg");
    // Outstanding findings come before unconfirmed ones. The first bullet shows the last component
    // of its path and the version step that was skipped; the second finding has neither path nor
    // version set, and its bullet shows the package label. Reason and step follow the bar, joined
    // by a space.
    EXPECT_EQ(look.warningBullets,
              (std::vector<QString>{
                  "• Synth.component — 1.0 → 1.1 skipped | AU is unchecked by the installer. "
                  "Check it in the installer.",
                  "• Drums.pkg — not confirmed | No version was found. Check in your DAW."}));

    const auto clean =
        runSummary({.completedCount = 1, .totalPlanned = 1, .verifiedVersionCount = 1});
    // The three texts are optionals tested for presence, so one that held an empty string would
    // fail here too.
    EXPECT_FALSE(clean.errorText || clean.auNote || clean.restartText);
    EXPECT_TRUE(clean.warningBullets.empty());
}

} // namespace
} // namespace bramlet
