#include "app/models/batch/PreviewPanelPresenter.hpp"

#include "tests/models/BatchPresenterSamples.hpp"
#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using namespace PreviewPanelPresenter;
using test::bundle;
using test::planWith;
using vessik::PlugInFormat;

constexpr std::int64_t twoGiB = 2147483648;

vessik::BatchPreview roomyPreview() {
    vessik::BatchPreview preview;
    preview.freeDiskBytes = 100 * twoGiB;
    return preview;
}

TEST(BatchPreviewPanel, BlocksInTheirOrderEachUnderItsCondition) {
    auto bare = roomyPreview();
    EXPECT_EQ(blocks(bare, {}), std::vector<Block>{Block::summaryTiles});

    auto full = roomyPreview();
    full.freeDiskBytes = twoGiB - 1;
    full.plans.push_back(test::newPlan("Synth"));
    full.flagged.push_back({.name = "Old.pkg", .reason = "Unsigned."});
    full.skippedUninstallers.push_back(
        {.label = "Uninstall Synth.pkg", .allowName = "uninstall synth.pkg"});
    full.outstandingFindings.push_back(
        test::skippedFinding("/Library/Audio/Plug-Ins/Components/Synth.component"));
    full.unhandledItems = {"notes.txt"};
    EXPECT_EQ(blocks(full, {.isInstalling = true, .hasSummary = true, .hasUnresolvedFlags = true}),
              (std::vector<Block>{Block::summaryTiles, Block::installProgress, Block::runSummary,
                                  Block::flaggedNotice, Block::lowDiskWarning, Block::installQueue,
                                  Block::flaggedSection, Block::uninstallerSection,
                                  Block::findingsSection, Block::notHandled}));

    // An allow list keeps the uninstaller section after the rescan stopped setting items aside.
    EXPECT_EQ(blocks(bare, {.hasAllowedNames = true}),
              (std::vector<Block>{Block::summaryTiles, Block::uninstallerSection}));
}

TEST(BatchPreviewPanel, LowDiskWarningLeavesTwoGigabytesSpare) {
    auto preview = roomyPreview();
    preview.estimatedInstallBytes = 1610612736;
    preview.freeDiskBytes = preview.estimatedInstallBytes + twoGiB;
    EXPECT_EQ(blocks(preview, {}), std::vector<Block>{Block::summaryTiles});
    preview.freeDiskBytes -= 1;
    EXPECT_EQ(blocks(preview, {}),
              (std::vector<Block>{Block::summaryTiles, Block::lowDiskWarning}));
    EXPECT_EQ(lowDiskWarning(preview),
              (Notice{Tint::red, "externaldrive.badge.exclamationmark",
                      "Low startup disk space — estimated install needs up to 1.5 GB plus 2.0 GB "
                      "spare, and 3.5 GB is free."}));

    // Nothing to install still warns when less than 2 GiB is free.
    preview.estimatedInstallBytes = 0;
    preview.freeDiskBytes = twoGiB - 1;
    EXPECT_EQ(blocks(preview, {}),
              (std::vector<Block>{Block::summaryTiles, Block::lowDiskWarning}));
}

TEST(BatchPreviewPanel, VerifyCountTakesEachSelectedPathOnceWhateverItsCase) {
    const auto first = planWith(
        "First", {bundle("/Library/Audio/Plug-Ins/VST3/Synth.vst3", PlugInFormat::vst3, "2.0"),
                  bundle("/Library/Audio/Plug-Ins/Components/Synth.component", PlugInFormat::au,
                         "2.0", std::nullopt, std::nullopt),
                  bundle("/Library/Audio/Plug-Ins/VST/Synth.vst", PlugInFormat::vst2, "2.0",
                         std::nullopt, false)});
    const auto second = planWith(
        "Second", {bundle("/library/audio/plug-ins/vst3/SYNTH.vst3", PlugInFormat::vst3, "2.1")});
    EXPECT_EQ(verifyCount({first, second}), 2);
    EXPECT_EQ(verifyCount({}), 0);
}

TEST(BatchPreviewPanel, ProgressCountsThePlansBeforeTheRunningOne) {
    EXPECT_EQ(progressTitle(2, 5), "Installing 2 of 5…");
    EXPECT_EQ(progressValue(0, 5), (ProgressValue{0, 5}));
    EXPECT_EQ(progressValue(1, 5), (ProgressValue{0, 5}));
    EXPECT_EQ(progressValue(4, 5), (ProgressValue{3, 5}));
    EXPECT_EQ(progressValue(0, 0), (ProgressValue{0, 1}));
}

TEST(BatchPreviewPanel, NotHandledNamesJoined) {
    EXPECT_EQ(notHandledText({"notes.txt", "Read Me.pdf"}), "Not handled: notes.txt, Read Me.pdf");
}

struct HeadlineCase {
    std::string label;
    vessik::PostInstallSummary summary;
    Tint tone;
    const char* symbol;
    const char* headline;
};
void PrintTo(const HeadlineCase& c, std::ostream* os) {
    *os << c.label;
}

class BatchRunSummaryHeadline : public ::testing::TestWithParam<HeadlineCase> {};

TEST_P(BatchRunSummaryHeadline, ItsToneAndSymbol) {
    const HeadlineCase& c = GetParam();
    const auto look = runSummary(c.summary);
    EXPECT_EQ(look.headline, QString::fromUtf8(c.headline));
    EXPECT_EQ(look.tone, c.tone);
    EXPECT_EQ(look.symbol, c.symbol);
}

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
    ASSERT_TRUE(look.auNote);
    EXPECT_TRUE(look.auNote->startsWith("If a drag-copied AU does not show up immediately"));
    EXPECT_EQ(look.restartText, "Restart your Mac to finish: Synth.pkg, Drums.pkg");
    EXPECT_EQ(look.warningBullets,
              (std::vector<QString>{
                  "• Synth.component — 1.0 → 1.1 skipped | AU is unchecked by the installer. "
                  "Check it in the installer.",
                  "• Drums.pkg — not confirmed | No version was found. Check in your DAW."}));

    const auto clean =
        runSummary({.completedCount = 1, .totalPlanned = 1, .verifiedVersionCount = 1});
    EXPECT_FALSE(clean.errorText || clean.auNote || clean.restartText);
    EXPECT_TRUE(clean.warningBullets.empty());
}

} // namespace
} // namespace bramlet
