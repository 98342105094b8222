/*
 * Checks which blocks the batch preview panel shows and in what order, the wording of its low-disk
 * warning, the count of plug-ins to verify and the line for unhandled items. Each test builds its
 * own preview or plans in memory and compares what the presenter returns with a literal, so the
 * tests share no state. The previews start out with ample free space, so the low-disk block
 * appears where a test lowers that number.
 */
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

// 2^31 bytes, one more than a signed 32-bit integer can hold, hence the 64-bit type.
constexpr std::int64_t twoGiB = 2147483648;

vessik::BatchPreview roomyPreview() {
    vessik::BatchPreview preview;
    preview.freeDiskBytes = 100 * twoGiB;
    return preview;
}

TEST(BatchPreviewPanel, BlocksInTheirOrderEachUnderItsCondition) {
    auto bare = roomyPreview();
    EXPECT_EQ(blocks(bare, {}), std::vector<Block>{Block::summaryTiles});

    // Every condition is met at once, so a single comparison fixes the relative order of the ten
    // blocks listed.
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
    // 1610612736 + 2147483648 = 3758096384 bytes is just enough; one byte less brings the warning.
    preview.freeDiskBytes -= 1;
    EXPECT_EQ(blocks(preview, {}),
              (std::vector<Block>{Block::summaryTiles, Block::lowDiskWarning}));
    // The 3758096383 free bytes round to 3.5 GB, so the text shows 1.5 plus 2.0 against 3.5
    // although the space falls one byte short.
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
    // The .vst3 path of the second plan differs from the first in case alone and adds nothing, and
    // the .vst bundle built with false is left out. That leaves the .vst3 and the .component,
    // hence 2.
    EXPECT_EQ(verifyCount({first, second}), 2);
    EXPECT_EQ(verifyCount({}), 0);
}

TEST(BatchPreviewPanel, NotHandledNamesJoined) {
    EXPECT_EQ(notHandledText({"notes.txt", "Read Me.pdf"}), "Not handled: notes.txt, Read Me.pdf");
}

} // namespace
} // namespace bramlet
