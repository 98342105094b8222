/*
 * Checks what the batch header bar shows for given inputs: the main action button through a table
 * of cases, the other controls through direct calls. Each table row carries the inputs and the
 * button expected for them, and one parameterized test passes the inputs to the presenter and
 * compares the answer. The presenter takes plain values, so no view model is set up here.
 */
#include "app/models/batch/BatchHeaderBarPresenter.hpp"

#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using namespace BatchHeaderBarPresenter;

// A row names only the inputs that matter to it and leaves the others at their defaults. An empty
// symbol means that the button shows no icon.
struct ActionCase {
    std::string label;
    ActionInputs inputs;
    ActionKind kind;
    const char* text;
    std::optional<QString> symbol;
    bool enabled;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ActionCase. A failure then prints the row's label instead of the raw bytes of the struct.
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.label;
}

class BatchActionButton : public ::testing::TestWithParam<ActionCase> {};

TEST_P(BatchActionButton, FollowsTheRun) {
    const ActionCase& c = GetParam();
    const auto button = actionButton(c.inputs);
    EXPECT_EQ(button.kind, c.kind);
    // The text is decoded as UTF-8 because a label such as "Stopping After Current…" holds a
    // character outside ASCII.
    EXPECT_EQ(button.look, (ButtonLook{QString::fromUtf8(c.text), c.symbol, c.enabled}));
}

// The rows fix an order of precedence. A run in progress wins over a summary, so "Running" expects
// the stop button although it also has two installable plans. A summary wins over the counts, so
// "AfterARun" expects Rescan despite four installable plans.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchActionButton,
    ::testing::Values(
        // Before a run: the count of installable plans, enabled only when installing can start.
        ActionCase{"InstallableCanStart",
                   {.installableCount = 3, .canInstall = true},
                   ActionKind::install,
                   "Install (3)",
                   "arrow.down.circle.fill",
                   true},
        ActionCase{"NothingInstallable",
                   {.installableCount = 0, .canInstall = false},
                   ActionKind::install,
                   "Install (0)",
                   "arrow.down.circle.fill",
                   false},
        ActionCase{"InstallableCannotStart",
                   {.installableCount = 2, .canInstall = false},
                   ActionKind::install,
                   "Install (2)",
                   "arrow.down.circle.fill",
                   false},
        // While a run is on, whatever a previous summary or the counts say.
        ActionCase{
            "Running",
            {.isInstalling = true, .hasSummary = true, .installableCount = 2, .canInstall = true},
            ActionKind::stop,
            "Stop After Current Package",
            "stop.circle",
            true},
        ActionCase{"RunningWithTheStopRequested",
                   {.isInstalling = true, .stopRequested = true},
                   ActionKind::stop,
                   "Stopping After Current…",
                   "stop.circle",
                   false},
        // After a run.
        ActionCase{"AfterARun",
                   {.stopRequested = true, .hasSummary = true, .installableCount = 4},
                   ActionKind::rescan,
                   "Rescan",
                   std::nullopt,
                   true}),
    test::CaseLabel());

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

    // The tooltip shows local paths, not URLs, so the space in "Plug Ins" stays a space. A line
    // break stands between two paths and none follows the last.
    const std::vector<QUrl> queued{QUrl::fromLocalFile("/Users/me/A.pkg"),
                                   QUrl::fromLocalFile("/Users/me/Plug Ins")};
    EXPECT_EQ(queuedPathsTooltip(queued), "/Users/me/A.pkg\n/Users/me/Plug Ins");
}

// The presenter takes a pointer, so a missing preview and a preview with no flagged items must
// both hide the control.
TEST(BatchHeaderBar, SkipFlaggedOnlyWithFlaggedItems) {
    vessik::BatchPreview preview;
    EXPECT_FALSE(showsSkipFlagged(nullptr));
    EXPECT_FALSE(showsSkipFlagged(&preview));
    preview.flagged.push_back({.name = "Old.pkg", .reason = "Unsigned."});
    EXPECT_TRUE(showsSkipFlagged(&preview));
}

} // namespace
} // namespace bramlet
