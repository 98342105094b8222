#include "app/models/batch/BatchHeaderBarPresenter.hpp"

#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace bramlet {
namespace {

using namespace BatchHeaderBarPresenter;

TEST(BatchHeaderBar, TheActionButtonFollowsTheRun) {
    const struct {
        ActionInputs inputs;
        ActionKind kind;
        const char* text;
        std::optional<QString> symbol;
        bool enabled;
    } cases[] = {
        // Before a run: the count of installable plans, enabled only when installing can start.
        {{.installableCount = 3, .canInstall = true},
         ActionKind::install,
         "Install (3)",
         "arrow.down.circle.fill",
         true},
        {{.installableCount = 0, .canInstall = false},
         ActionKind::install,
         "Install (0)",
         "arrow.down.circle.fill",
         false},
        {{.installableCount = 2, .canInstall = false},
         ActionKind::install,
         "Install (2)",
         "arrow.down.circle.fill",
         false},
        // While a run is on, whatever a previous summary or the counts say.
        {{.isInstalling = true, .hasSummary = true, .installableCount = 2, .canInstall = true},
         ActionKind::stop,
         "Stop After Current Package",
         "stop.circle",
         true},
        {{.isInstalling = true, .stopRequested = true},
         ActionKind::stop,
         "Stopping After Current…",
         "stop.circle",
         false},
        // After a run.
        {{.stopRequested = true, .hasSummary = true, .installableCount = 4},
         ActionKind::rescan,
         "Rescan",
         std::nullopt,
         true},
    };
    for (const auto& c : cases) {
        const auto button = actionButton(c.inputs);
        EXPECT_EQ(button.kind, c.kind) << c.text;
        EXPECT_EQ(button.look, (ButtonLook{QString::fromUtf8(c.text), c.symbol, c.enabled}));
    }
}

TEST(BatchHeaderBar, AddButtonQueueButtonsAndExport) {
    EXPECT_EQ(addButton(false, false),
              (ButtonLook{"Add Installers…", "plus.rectangle.on.folder", true}));
    EXPECT_EQ(addButton(true, false), (ButtonLook{"Add More…", "plus.rectangle.on.folder", true}));
    EXPECT_FALSE(addButton(true, true).enabled);

    EXPECT_TRUE(queueButtonsEnabled(false, false));
    EXPECT_FALSE(queueButtonsEnabled(true, false));
    EXPECT_FALSE(queueButtonsEnabled(false, true));

    // One log line is enough to report, before any preview exists.
    EXPECT_FALSE(exportReportEnabled(true, false));
    EXPECT_TRUE(exportReportEnabled(false, false));
    EXPECT_TRUE(exportReportEnabled(true, true));

    const std::vector<QUrl> queued{QUrl::fromLocalFile("/Users/me/A.pkg"),
                                   QUrl::fromLocalFile("/Users/me/Plug Ins")};
    EXPECT_EQ(queuedPathsTooltip(queued), "/Users/me/A.pkg\n/Users/me/Plug Ins");
}

TEST(BatchHeaderBar, SkipFlaggedOnlyWithFlaggedItems) {
    vessik::BatchPreview preview;
    EXPECT_FALSE(showsSkipFlagged(nullptr));
    EXPECT_FALSE(showsSkipFlagged(&preview));
    preview.flagged.push_back({.name = "Old.pkg", .reason = "Unsigned."});
    EXPECT_TRUE(showsSkipFlagged(&preview));
}

TEST(BatchHeaderBar, DropsTakeLocalFilesOnlyAndNeverDuringARun) {
    const QUrl file = QUrl::fromLocalFile("/Users/me/Downloads/Synth.dmg");
    const QUrl folder = QUrl::fromLocalFile("/Users/me/Plug Ins/");
    const QUrl web("https://example.com/Synth.dmg");
    const QUrl mail("mailto:someone@example.com");

    EXPECT_EQ(droppableFileURLs({web, file, mail, folder}), (std::vector<QUrl>{file, folder}));
    EXPECT_TRUE(acceptsDrop(false, {web, file}));
    EXPECT_FALSE(acceptsDrop(false, {web}));
    EXPECT_FALSE(acceptsDrop(false, {QUrl("file:")}));
    EXPECT_FALSE(acceptsDrop(false, {}));
    EXPECT_FALSE(acceptsDrop(true, {file}));
}

TEST(BatchHeaderBar, DropHighlightOnlyWhileHoveringOutsideARun) {
    EXPECT_TRUE(showsDropHighlight(true, false));
    EXPECT_FALSE(showsDropHighlight(true, true));
    EXPECT_FALSE(showsDropHighlight(false, false));
    EXPECT_EQ(dropHighlightText(false), "Drop Installers or Folders to Scan");
    EXPECT_EQ(dropHighlightText(true), "Drop to Add Installers or Folders to Queue");
}

} // namespace
} // namespace bramlet
