/*
 * Checks the text that sums up skipped items and the four stat tiles with their figures, captions
 * and tints, each computed from values set in the test.
 */
#include "app/models/batch/SummaryTilesPresenter.hpp"

#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>

namespace bramlet {
namespace {

using namespace SummaryTilesPresenter;

constexpr std::int64_t twoGiB = 2147483648;

TEST(BatchSummaryTiles, SkipSummaryNamesWhatIsLeftOut) {
    // The third number appears only if the first two are both zero: the 9 is left out here, while
    // (0, 0, 5) gives "5 scanned".
    EXPECT_EQ(skipSummaryText(2, 1, 9), "2 up-to-date, 1 unchecked format skipped");
    EXPECT_EQ(skipSummaryText(3, 0, 9), "3 up-to-date skipped");
    EXPECT_EQ(skipSummaryText(0, 1, 9), "1 unchecked format skipped");
    EXPECT_EQ(skipSummaryText(0, 0, 5), "5 scanned");
}

TEST(BatchSummaryTiles, FourTilesWithTheirColours) {
    vessik::BatchPreview preview;
    preview.estimatedInstallBytes = 1610612736;
    preview.freeDiskBytes = preview.estimatedInstallBytes + twoGiB;
    const auto roomy = statTiles(
        preview, {.installableCount = 2, .verifyCount = 5, .skipSummary = "1 up-to-date skipped"});
    EXPECT_EQ(roomy[0], (Tile{"Ready to Install", "2", "1 up-to-date skipped", std::nullopt}));
    EXPECT_EQ(roomy[1], (Tile{"Plugins to Verify", "5", "post-install on disk", std::nullopt}));
    EXPECT_EQ(roomy[2], (Tile{"Needs Attention", "0", "all clear", std::nullopt}));
    // Free space equal to the estimate plus 2 GiB is still enough, so no tint is set.
    EXPECT_EQ(roomy[3], (Tile{"Disk Space", "1.5 GB", "3.5 GB free", std::nullopt}));

    preview.flagged = {{.name = "A.pkg", .reason = "Unsigned."}, {.name = "B.pkg", .reason = "x"}};
    preview.estimatedInstallBytes = 0;
    preview.freeDiskBytes = twoGiB - 1;
    const auto tight = statTiles(preview, {});
    EXPECT_EQ(tight[2], (Tile{"Needs Attention", "2", "review required", Tint::orange}));
    // An estimate of zero is shown as a dash. The 2147483647 free bytes round to 2.0 GB, yet the
    // tile turns red.
    EXPECT_EQ(tight[3], (Tile{"Disk Space", "—", "2.0 GB free", Tint::red}));
}

} // namespace
} // namespace bramlet
