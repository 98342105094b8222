/*
 * Checks how the attention section of a batch preview words and colours its entries: a headline
 * with a count, a badge per flagged item, rows for uninstallers and a line per finding. Skipped
 * uninstallers come from the preview, allowed ones from a separate set of names, and
 * uninstallerRows() joins the two into one list.
 */
#include "app/models/batch/AttentionSectionPresenter.hpp"

#include "tests/models/BatchPresenterSamples.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using namespace AttentionSectionPresenter;

TEST(BatchAttentionSection, FlaggedItemsShowDowngradesInRed) {
    EXPECT_EQ(flaggedHeadline(2), "Needs Attention (2)");
    // The two items differ in name and flag, and the flag picks text, tint and symbol.
    const auto downgrade = flaggedBadge({.name = "Old.pkg", .reason = "r", .isDowngrade = true});
    const auto flagged = flaggedBadge({.name = "Odd.pkg", .reason = "r", .isDowngrade = false});
    EXPECT_EQ(downgrade, (PillContent{"Downgrade", Tint::red, "arrow.down.circle.fill"}));
    EXPECT_EQ(flagged, (PillContent{"Flagged", Tint::orange, "exclamationmark.triangle.fill"}));
}

TEST(BatchAttentionSection, UninstallersFirstThenAllowedNamesInOrder) {
    vessik::BatchPreview preview;
    preview.skippedUninstallers = {
        {.label = "Uninstall Synth.pkg", .allowName = "uninstall synth.pkg"}};
    const std::set<std::string> allowed{"zap remover.pkg", "drums uninstaller.pkg"};

    const auto rows = uninstallerRows(preview, allowed);
    // One skipped entry and two allowed names make three rows.
    ASSERT_EQ(rows.size(), 3u);
    // The title keeps the label's capitals, while the last field carries the lower-case name to be
    // allowed by the button.
    EXPECT_EQ(rows[0], (UninstallerRow{false,
                                       {"Skipped", Tint::secondary, std::nullopt},
                                       "Uninstall Synth.pkg",
                                       "Skipped because its name looks like an uninstaller.",
                                       "Allow & Rescan",
                                       "uninstall synth.pkg"}));
    EXPECT_EQ(rows[1], (UninstallerRow{true,
                                       {"Allowed", Tint::blue, std::nullopt},
                                       "drums uninstaller.pkg",
                                       std::nullopt,
                                       "Remove Allow",
                                       "drums uninstaller.pkg"}));
    EXPECT_EQ(rows[2].title, "zap remover.pkg");

    // The skipped pill of this list is the plain one, unlike a plan's run-state "Skipped".
    EXPECT_EQ(rows[0].pill.symbol, std::nullopt);
    // Nothing skipped and nothing allowed gives no rows, not a placeholder.
    EXPECT_TRUE(uninstallerRows({}, {}).empty());
}

TEST(BatchAttentionSection, FindingsUseTheBeforeTheRunWording) {
    // A system-wide path is reduced to Synth.component in the line.
    const auto finding = test::skippedFinding("/Library/Audio/Plug-Ins/Components/Synth.component");
    EXPECT_EQ(findingsHeadline(1), "Formats Left Unchecked by Installers (1)");
    EXPECT_EQ(findingSectionLine(finding),
              "Synth.component — 1.0 → 1.1 will be skipped | AU is unchecked by the installer. "
              "Check it in the installer.");
}

} // namespace
} // namespace bramlet
