/*
 * Checks the texts, colours and row order that the presenter's functions derive from a batch
 * preview before a run. The summary part turns counts and disk figures into a skip text and four
 * tiles; the other part turns flagged items, skipped uninstallers, allowed names and findings into
 * headlines, pills and rows. The functions get their input as arguments and the expected results
 * are spelled out in full, so a changed word or colour fails here.
 */
#include "app/models/batch/AttentionListsPresenter.hpp"

#include "tests/models/BatchPresenterSamples.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using namespace AttentionListsPresenter;

// Free space that must remain after the install, or the disk tile turns red.
constexpr std::int64_t twoGiB = 2147483648;

TEST(BatchSummaryTiles, SkipSummaryNamesWhatIsLeftOut) {
    // The last argument, the scanned count, is used when nothing was skipped; 9 does not appear
    // here.
    EXPECT_EQ(skipSummaryText(2, 1, 9), "2 up-to-date, 1 unchecked format skipped");
    EXPECT_EQ(skipSummaryText(3, 0, 9), "3 up-to-date skipped");
    EXPECT_EQ(skipSummaryText(0, 1, 9), "1 unchecked format skipped");
    EXPECT_EQ(skipSummaryText(0, 0, 5), "5 scanned");
}

TEST(BatchSummaryTiles, FourTilesWithTheirColours) {
    vessik::BatchPreview preview;
    preview.estimatedInstallBytes = 1610612736;
    // Exactly 2 GiB would remain, which still counts as enough: 1.5 GB needed, 3.5 GB free, no
    // tint.
    preview.freeDiskBytes = preview.estimatedInstallBytes + twoGiB;
    const auto roomy = statTiles(
        preview, {.installableCount = 2, .verifyCount = 5, .skipSummary = "1 up-to-date skipped"});
    EXPECT_EQ(roomy[0], (Tile{"Ready to Install", "2", "1 up-to-date skipped", std::nullopt}));
    EXPECT_EQ(roomy[1], (Tile{"Plugins to Verify", "5", "post-install on disk", std::nullopt}));
    EXPECT_EQ(roomy[2], (Tile{"Needs Attention", "0", "all clear", std::nullopt}));
    EXPECT_EQ(roomy[3], (Tile{"Disk Space", "1.5 GB", "3.5 GB free", std::nullopt}));

    preview.flagged = {{.name = "A.pkg", .reason = "Unsigned."}, {.name = "B.pkg", .reason = "x"}};
    preview.estimatedInstallBytes = 0;
    // One byte short of the margin turns the tile red, although the rounded text still reads 2.0
    // GB. An estimate of zero shows as a dash.
    preview.freeDiskBytes = twoGiB - 1;
    const auto tight = statTiles(preview, {});
    EXPECT_EQ(tight[2], (Tile{"Needs Attention", "2", "review required", Tint::orange}));
    EXPECT_EQ(tight[3], (Tile{"Disk Space", "—", "2.0 GB free", Tint::red}));
}

TEST(BatchAttentionLists, FlaggedItemsShowDowngradesInRed) {
    EXPECT_EQ(flaggedHeadline(2), "Needs Attention (2)");
    const auto downgrade = flaggedBadge({.name = "Old.pkg", .reason = "r", .isDowngrade = true});
    const auto flagged = flaggedBadge({.name = "Odd.pkg", .reason = "r", .isDowngrade = false});
    EXPECT_EQ(downgrade, (PillContent{"Downgrade", Tint::red, "arrow.down.circle.fill"}));
    EXPECT_EQ(flagged, (PillContent{"Flagged", Tint::orange, "exclamationmark.triangle.fill"}));
}

TEST(BatchAttentionLists, UninstallersFirstThenAllowedNamesInOrder) {
    vessik::BatchPreview preview;
    preview.skippedUninstallers = {
        {.label = "Uninstall Synth.pkg", .allowName = "uninstall synth.pkg"}};
    // The set's sorting puts drums before zap, whatever order they are written in here.
    const std::set<std::string> allowed{"zap remover.pkg", "drums uninstaller.pkg"};

    const auto rows = uninstallerRows(preview, allowed);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (UninstallerRow{false,
                                       {"Skipped", Tint::secondary, std::nullopt},
                                       "Uninstall Synth.pkg",
                                       "Skipped because its name looks like an uninstaller.",
                                       "Allow & Rescan",
                                       "uninstall synth.pkg"}));
    // An allowed row has just the stored name, so it serves as both title and key and no
    // explanation is given.
    EXPECT_EQ(rows[1], (UninstallerRow{true,
                                       {"Allowed", Tint::blue, std::nullopt},
                                       "drums uninstaller.pkg",
                                       std::nullopt,
                                       "Remove Allow",
                                       "drums uninstaller.pkg"}));
    EXPECT_EQ(rows[2].title, "zap remover.pkg");

    // The skipped pill of this list is the plain one, unlike a plan's run-state "Skipped".
    EXPECT_EQ(rows[0].pill.symbol, std::nullopt);
    EXPECT_TRUE(uninstallerRows({}, {}).empty());
}

TEST(BatchAttentionLists, FindingsUseTheBeforeTheRunWording) {
    // The line shows the bundle's file name in place of its full path.
    const auto finding = test::skippedFinding("/Library/Audio/Plug-Ins/Components/Synth.component");
    EXPECT_EQ(findingsHeadline(1), "Formats Left Unchecked by Installers (1)");
    EXPECT_EQ(findingSectionLine(finding),
              "Synth.component — 1.0 → 1.1 will be skipped | AU is unchecked by the installer. "
              "Check it in the installer.");
}

} // namespace
} // namespace bramlet
