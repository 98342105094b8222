// The batch screen from the confirmation to the summary: the sheet, a run in progress, a stop,
// and the four ways a run ends; the log drawer and the drops a window takes or refuses.
#include "app/batch/ConfirmationSheet.hpp"
#include "app/batch/LogDrawer.hpp"
#include "app/batch/PlanRowWidget.hpp"
#include "app/shell/ContentView.hpp"
#include "app/ui/PillBadge.hpp"

#include "tests/support/app/PublishedForTests.hpp"
#include "tests/ui/BatchScreenFixture.hpp"
#include "tests/ui/BatchScreenSamples.hpp"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

namespace bramlet::test {
namespace {

using Kind = vessik::RunnerEvent::Kind;
using vessik::RunnerEvent;

// Fixture for the run tests. It scans a preview of two clean plans before each test and keeps
// copies of both, so a test can build runner events that carry the ids the model knows.
class BatchRunScreenTest : public BatchScreenTest {
protected:
    // Only the second plan asks for a restart, which lets tests tell a restart note that names the
    // right plan from one that appears for every run. The scan's log line is the first line of the
    // log in these tests, and the copy test expects it there.
    BatchRunScreenTest() {
        auto preview = cleanPreview();
        preview.plans[1].requiresRestart = true;
        scanTo(preview, {"Scanned 1 item: 2 plans."});
        // Taken from the model after the scan rather than from the local preview, so the ids in
        // the events are those of the plans on the screen.
        first = model->preview()->plans[0];
        second = model->preview()->plans[1];
    }

    // Looks the rows up anew on each call, so the badge is the one shown after the latest event.
    // Index 0 is Plugin 1. Returns null for an index past the last row or a row without a badge.
    PillBadge* badgeOfRow(std::size_t index) const {
        const auto rows = findAll<PlanRowWidget>("planRow");
        return index < rows.size() ? rows[index]->findChild<PillBadge*>("planBadge") : nullptr;
    }

    vessik::InstallPlan first;
    vessik::InstallPlan second;
};

// Walks the way out of the sheet: opening it sets the model's flag, and Escape must clear that
// flag, hide the sheet and leave the coordinator without a run.
TEST_F(BatchRunScreenTest, TheSheetCountsThePackagesAndEscapeCancels) {
    EXPECT_EQ(textOf("actionButton"), "Install (2)");
    click("actionButton");
    EXPECT_TRUE(model->showInstallConfirmation());
    // A fatal check, because the lines below dereference the sheet.
    ASSERT_NE(sheet(), nullptr) << "the click opened no sheet";
    ASSERT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->width(), ConfirmationSheet::sheetWidth);
    EXPECT_EQ(sheet()->findChild<QLabel*>("sheetTitle")->text(), "Ready to Install 2 Packages");
    std::vector<QString> symbols;
    for (auto* line : sheet()->findChildren<SymbolTextLabel*>("checklistLine")) {
        symbols.push_back(line->symbol());
    }
    // The comparison covers order and count, so a checklist line that is added, dropped or moved
    // fails here as well.
    EXPECT_EQ(symbols, (std::vector<QString>{"speaker.slash", "externaldrive", "lock.shield",
                                             "archivebox"}));
    // Qt reads a single ampersand in a button's text as the mark of a shortcut key, so a literal
    // one is stored doubled. The replacement works on the returned copy and leaves the button as
    // it is.
    EXPECT_EQ(sheet()->findChild<QPushButton*>("sheetConfirm")->text().replace("&&", "&"),
              "Authenticate & Install");
    // Return presses a dialog's default button, and the tests that start a run from the keyboard
    // depend on that.
    EXPECT_TRUE(sheet()->findChild<QPushButton*>("sheetConfirm")->isDefault());
    saveScreenshot(*sheet(), "batch-confirmation-sheet");

    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    // The sheet is read again after it closed, so closing has to hide it and not delete it at
    // once.
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_FALSE(model->showInstallConfirmation());
    EXPECT_FALSE(model->isInstalling());
    EXPECT_TRUE(coordinator->runs().empty());
}

// Follows one run through its events in the order a runner sends them: first plan started,
// heartbeat, first plan verified, second plan started, then a stop request. Each block of checks
// depends on the events before it.
TEST_F(BatchRunScreenTest, ReturnStartsTheRunAndTheScreenFollowsIt) {
    confirm();
    EXPECT_FALSE(model->showInstallConfirmation());
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_TRUE(shows("logDrawer"));
    EXPECT_TRUE(shows("installProgress"));
    EXPECT_EQ(textOf("actionButton"), "Stop After Current Package");
    EXPECT_EQ(symbolOf(find("actionButton")), "stop.circle");
    EXPECT_TRUE(enabled("actionButton"));
    // These controls would change the inputs or the choice of plans under a running installation,
    // so they are locked, while the log and the report stay within reach.
    for (const char* off : {"addInputsButton", "rescanButton", "clearQueueButton",
                            "skipUpToDateToggle", "formatToggle.AU", "formatToggle.CLAP"}) {
        EXPECT_FALSE(enabled(off)) << off;
    }
    EXPECT_TRUE(enabled("logButton"));
    EXPECT_TRUE(enabled("exportReportButton"));

    event(planStarted(first, 1));
    // The heartbeat carries no plan id, and its message reaches the note unchanged, with the four
    // leading spaces.
    event({.kind = Kind::heartbeat, .message = "    Still installing Plugin 1 (2 min)…"});
    EXPECT_EQ(textOf("installProgressTitle"), "Installing 1 of 2…");
    EXPECT_EQ(textOf("heartbeatNote"), "    Still installing Plugin 1 (2 min)…");
    // The bar counts finished plans, not started ones: it stays at 0 while plan 1 runs and reads
    // 500 once one of the two is done, even though the title already says 2 of 2.
    EXPECT_EQ(find<QProgressBar>("installProgressBar")->value(), 0);
    EXPECT_EQ(badgeOfRow(0)->text(), "Installing…");
    EXPECT_EQ(symbolOf(badgeOfRow(0)), "arrow.triangle.2.circlepath");
    // Waiting plans show their preview status during the run.
    EXPECT_EQ(badgeOfRow(1)->text(), "New");

    event(planSucceeded(first, 2));
    event(planStarted(second, 2));
    EXPECT_EQ(textOf("installProgressTitle"), "Installing 2 of 2…");
    // The note belonged to the first plan, so it must not linger once that plan is done and the
    // next has started.
    EXPECT_FALSE(shows("heartbeatNote"));
    EXPECT_EQ(find<QProgressBar>("installProgressBar")->value(), 500);
    EXPECT_EQ(badgeOfRow(0)->text(), "Verified (2)");
    EXPECT_EQ(symbolOf(badgeOfRow(0)), "checkmark.circle.fill");
    // The pointer is used again after the stop below, so the log widget has to stay the same one
    // throughout the run.
    const auto* log = find<QPlainTextEdit>("logText");
    EXPECT_TRUE(log->toPlainText().contains("=== Starting Privileged Batch Installation (2 "
                                            "package(s)) ==="));
    // This is the message planStarted builds from the label, the index and the fixed total of two;
    // it must be the newest line, at the end of the log.
    EXPECT_TRUE(log->toPlainText().endsWith("Installing Plugin 2 (2/2)"));
    shot("batch-installing");
    // In the smallest main window the run and its log still fit, the stop button whole.
    window->resize(ContentView::minimumContentSize.width() - ContentView::sidebarIdealWidth - 1,
                   ContentView::minimumContentSize.height());
    settle();
    // The size hint is the width the button asks for to show its text, so anything narrower would
    // mean a squeezed label.
    EXPECT_GE(find("actionButton")->width(), find("actionButton")->sizeHint().width());
    shot("batch-installing-minimum-size");
    window->resize(1100, 780);
    settle();

    // Stopping: the button says so and cannot be pressed twice.
    click("actionButton");
    EXPECT_TRUE(model->stopRequested());
    // One click must reach the coordinator as exactly one request.
    EXPECT_EQ(coordinator->stopRequests.load(), 1);
    EXPECT_EQ(textOf("actionButton"), "Stopping After Current…");
    EXPECT_FALSE(enabled("actionButton"));
    EXPECT_TRUE(enabled("logButton"));
    EXPECT_TRUE(log->toPlainText().endsWith(
        "Stop requested — waiting for current package to finish safely…"));
    shot("batch-stopping");
}

// Built on the plain fixture, because the run fixture has already scanned two plans. With one plan
// the title has to use the singular.
TEST_F(BatchScreenTest, TheSheetForOnePackage) {
    scanTo(cleanPreview(1));
    click("actionButton");
    ASSERT_NE(sheet(), nullptr) << "the click opened no sheet";
    ASSERT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->findChild<QLabel*>("sheetTitle")->text(), "Ready to Install 1 Package");
    saveScreenshot(*sheet(), "batch-confirmation-sheet-one-package");
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->showInstallConfirmation());
}

// A plan that is up to date is not part of the run, so its badge says so, unlike a plan that is
// merely waiting its turn and keeps its preview status.
TEST_F(BatchScreenTest, APlanLeftOutOfTheRunShowsSkippedWhileItRuns) {
    auto preview = cleanPreview(1);
    preview.plans.push_back(upToDatePlan("Reverb"));
    scanTo(preview);
    confirm();
    event(planStarted(model->preview()->plans[0], 1));
    const auto rows = findAll<PlanRowWidget>("planRow");
    // Guards the access to the second row below.
    ASSERT_EQ(rows.size(), 2u);
    auto* skipped = rows[1]->findChild<PillBadge*>("planBadge");
    EXPECT_EQ(skipped->text(), "Skipped");
    EXPECT_EQ(symbolOf(skipped), "forward.fill");
    // Every row is at full opacity while a run is on.
    EXPECT_DOUBLE_EQ(rows[1]->property("opacity").toDouble(), 1.0);
    shot("batch-installing-skipped-plan");
}

// The failure is set before the run starts. No plan event arrives, so the count is 0 of 2, and no
// restart is asked for although the second plan would need one.
TEST_F(BatchRunScreenTest, ADismissedPromptEndsTheRunWithNothingInstalled) {
    coordinator->failure = "Administrator prompt canceled. Nothing in /Library was changed.";
    runToEnd({{.kind = Kind::log, .message = "Preparing installers\u2026"}}, 0);
    ASSERT_TRUE(shows("runSummary"));
    EXPECT_EQ(textOf("runSummaryHeadline"), "Incomplete \u2014 0/2 packages completed");
    EXPECT_EQ(textOf("runSummaryError"),
              "Administrator prompt canceled. Nothing in /Library was changed.");
    EXPECT_FALSE(shows("restartNote"));
    EXPECT_EQ(textOf("actionButton"), "Rescan");
    shot("batch-summary-prompt-dismissed");
}

// The headline adds up the verified counts of the plans: 2 from the first and 1 from the second
// make 3 versions, over the 2 completed packages.
TEST_F(BatchRunScreenTest, ACompleteRunIsGreenAndOffersARescan) {
    runToEnd({{.kind = Kind::batchStarted, .message = "Batch started (2 plans)"},
              planStarted(first, 1),
              planSucceeded(first, 2),
              planStarted(second, 2),
              planSucceeded(second, 1),
              batchCompleted(0, {first.id, second.id}, "Batch complete.")},
             0);
    EXPECT_TRUE(shows("runSummary"));
    EXPECT_FALSE(shows("installProgress"));
    EXPECT_EQ(textOf("runSummaryHeadline"), "Completed — 2 packages, 3 versions verified");
    EXPECT_EQ(symbolOf(find("runSummarySymbol")), "checkmark.seal.fill");
    // The colour is read from a property that holds the Tint value as a number, hence the cast.
    EXPECT_EQ(find("runSummary")->property("tone").toInt(), static_cast<int>(Tint::green));
    EXPECT_FALSE(shows("runSummaryError"));
    EXPECT_TRUE(shows("restartNote"));
    // Both plans ran, but only the one that asks for a restart is named.
    EXPECT_EQ(find<SymbolTextLabel>("restartNote")->text(), "Restart your Mac to finish: Plugin 2");
    EXPECT_EQ(findAll("warningBullet").size(), 0u);
    EXPECT_EQ(textOf("actionButton"), "Rescan");
    EXPECT_TRUE(enabled("actionButton"));
    EXPECT_EQ(badgeOfRow(1)->text(), "Verified (1)");
    shot("batch-summary-complete");

    // Exporting writes the report where the panel says.
    const auto folder = std::filesystem::temp_directory_path() / "batchui-report-test";
    // Succeeds too when an earlier run that broke off left the folder behind.
    std::filesystem::create_directories(folder);
    // The fake panel's answer must be in place before the click that asks for it.
    fakes.panels.saveAnswer = folder / "report.txt";
    click("exportReportButton");
    ASSERT_EQ(fakes.panels.saveRequests.size(), 1u);
    EXPECT_TRUE(fakes.panels.saveRequests[0].proposedName.starts_with("Bramlet-Report-"));
    EXPECT_TRUE(std::filesystem::exists(folder / "report.txt"));
    std::filesystem::remove_all(folder);

    click("actionButton");
    EXPECT_TRUE(model->isScanning());
}

// An unconfirmed finding is a warning, not a failure: both packages count as completed, and 1 + 0
// verified versions give the singular "1 version".
TEST_F(BatchRunScreenTest, WarningsAreListedAsBullets) {
    const vessik::Finding unconfirmed{.kind = vessik::Finding::Kind::unconfirmed,
                                      .packageLabel = "Plugin 2",
                                      .path = "/Library/Audio/Plug-Ins/VST3/Plugin 2.vst3",
                                      .targetVersion = "1.0",
                                      .reason = "The installed version could not be read.",
                                      .step = "Check it in your DAW."};
    runToEnd({planStarted(first, 1), planSucceeded(first, 1), planStarted(second, 2),
              planSucceeded(second, 0, {unconfirmed}),
              batchCompleted(0, {first.id, second.id}, "Batch complete.")},
             0);
    EXPECT_EQ(textOf("runSummaryHeadline"),
              "Completed with Warnings — 2 packages, 1 version verified");
    EXPECT_EQ(symbolOf(find("runSummarySymbol")), "exclamationmark.triangle.fill");
    EXPECT_EQ(find("runSummary")->property("tone").toInt(), static_cast<int>(Tint::orange));
    ASSERT_EQ(findAll("warningBullet").size(), 1u);
    // The bullet shows the last part of the finding's path and its target version. Only the start
    // is compared, so the wording for what was found stays open.
    EXPECT_TRUE(textOf("warningBullet").startsWith("• Plugin 2.vst3 — expected 1.0, found "));
    EXPECT_EQ(badgeOfRow(1)->text(), "Review");
    EXPECT_EQ(symbolOf(badgeOfRow(1)), "exclamationmark.triangle.fill");
    shot("batch-summary-warnings");
}

// Only the first id is in the completed list, so the count is 1 of 2. The error shown is the
// message of the failed plan, not the closing message of the batch.
TEST_F(BatchRunScreenTest, AFailedPlanLeavesAnIncompleteRun) {
    runToEnd({planStarted(first, 1),
              planSucceeded(first, 1),
              planStarted(second, 2),
              {.kind = Kind::planFailed,
               .planID = second.id,
               .message = "Installer failed (1) — disk full. Aborting."},
              batchCompleted(1, {first.id}, "Batch ended with a failure.")},
             1);
    EXPECT_EQ(textOf("runSummaryHeadline"), "Incomplete — 1/2 packages completed");
    EXPECT_EQ(find("runSummary")->property("tone").toInt(), static_cast<int>(Tint::orange));
    EXPECT_TRUE(shows("runSummaryError"));
    EXPECT_EQ(textOf("runSummaryError"), "Installer failed (1) — disk full. Aborting.");
    EXPECT_EQ(find("runSummaryError")->property("tint").toInt(), static_cast<int>(Tint::red));
    EXPECT_EQ(badgeOfRow(1)->text(), "Failed");
    EXPECT_EQ(symbolOf(badgeOfRow(1)), "xmark.octagon.fill");
    const auto rows = findAll<PlanRowWidget>("planRow");
    auto* failure = rows[1]->findChild<QLabel*>("planFailure");
    // Asks whether the label is shown within the window. The row that succeeded has such a label
    // too, but hidden, so finding it is not enough.
    EXPECT_TRUE(failure->isVisibleTo(window.get()));
    EXPECT_EQ(failure->text(), "Installer failed (1) — disk full. Aborting.");
    EXPECT_FALSE(rows[0]->findChild<QLabel*>("planFailure")->isVisibleTo(window.get()));
    // A plan that started and asks for a restart still needs one.
    EXPECT_TRUE(shows("restartNote"));
    shot("batch-summary-incomplete");
}

// The run ends with code 1 just as the failed one does. What differs is the acknowledged stop and
// the absence of a failed plan, and that must turn the headline into a stop without an error.
TEST_F(BatchRunScreenTest, AStoppedRunSaysSo) {
    runToEnd({planStarted(first, 1),
              {.kind = Kind::stopAcknowledged,
               .message = "Stop requested — finishing the current package first."},
              planSucceeded(first, 1),
              batchCompleted(1, {first.id}, "Stopped as requested.")},
             1);
    EXPECT_EQ(textOf("runSummaryHeadline"), "Stopped as Requested — 1/2 completed");
    EXPECT_EQ(symbolOf(find("runSummarySymbol")), "exclamationmark.triangle.fill");
    EXPECT_FALSE(shows("runSummaryError"));
    EXPECT_FALSE(shows("restartNote")); // the plan that asks for it never started
    EXPECT_EQ(badgeOfRow(1)->text(), "New");
    shot("batch-summary-stopped");
}

TEST_F(BatchRunScreenTest, TheLogDrawerCopiesHidesAndComesBack) {
    click("logButton");
    ASSERT_TRUE(shows("logDrawer"));
    EXPECT_EQ(find("logDrawer")->height(), LogDrawer::drawerHeight);
    // Writes to the model's published lines directly, without a run; the drawer has to catch up
    // while the test settles.
    PublishedForTests::modify(model->liveLogLines, [](auto& lines) {
        lines.push_back("A line much longer than the drawer is wide, so that it has to wrap "
                        "inside the drawer and can still be selected as a whole by the user who "
                        "wants to copy it into a support request or a note of their own.");
    });
    settle();
    shot("batch-log-drawer");

    click("copyLogButton");
    ASSERT_TRUE(fakes.clipboard.text);
    // The copied text joins the log lines with one line break each and none at the end. Where the
    // drawer wraps a long line, no break may get into the copy.
    EXPECT_EQ(*fakes.clipboard.text, "Scanned 1 item: 2 plans.\nA line much longer than the drawer "
                                     "is wide, so that it has to wrap inside the drawer and can "
                                     "still be selected as a whole by the user who wants to copy "
                                     "it into a support request or a note of their own.");
    EXPECT_TRUE(find<QPlainTextEdit>("logText")->textInteractionFlags() &
                Qt::TextSelectableByMouse);

    click("hideLogButton");
    EXPECT_FALSE(model->showLogDrawer());
    EXPECT_FALSE(shows("logDrawer"));
    // Hiding closes the view only; the scan line and the long line both stay in the model.
    EXPECT_EQ(model->liveLogLines().size(), 2u);

    // Emptied and filled again, the drawer shows the new lines only.
    click("logButton");
    // Replaces the whole list instead of adding to it, so a drawer that only appends would still
    // show the old lines.
    PublishedForTests::set(model->liveLogLines, {"fresh"});
    settle();
    EXPECT_EQ(find<QPlainTextEdit>("logText")->toPlainText(), "fresh");
}

// Drops arrive as the window's drag events carrying URLs.
class BatchDropTest : public BatchScreenTest {
protected:
    // Starts a new drag with these URLs in place of the previous ones and returns whether the view
    // accepted it. Call it before drops(), which delivers the same data.
    bool dragEnters(const std::vector<QUrl>& urls) {
        mime.setUrls(QList<QUrl>(urls.begin(), urls.end()));
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        settle();
        return enter.isAccepted();
    }
    bool drops() {
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        settle();
        return drop.isAccepted();
    }

    // A member, because the drag events hold only a pointer to it and the drop follows in a later
    // call.
    QMimeData mime;
};

// One file among the URLs is enough for the drag to be accepted. The web link is then left out,
// and the two files keep their order.
TEST_F(BatchDropTest, FileURLsAreTakenAndShowTheHighlightWhileTheyHover) {
    ASSERT_TRUE(dragEnters({fileUrl("/Users/me/Downloads/Synth Bundle.dmg"),
                            QUrl("https://example.com/Other.dmg"),
                            fileUrl("/Users/me/Downloads/Drum Machine.component")}));
    EXPECT_TRUE(view->isDropTargeted());
    EXPECT_TRUE(shows("dropHighlight"));
    EXPECT_EQ(textOf("dropHighlightText"), "Drop Installers or Folders to Scan");
    // The empty state's title steps back behind the capsule instead of peeking out at its sides.
    EXPECT_NE(find("mainArea")->graphicsEffect(), nullptr);
    shot("batch-drop-highlight");

    ASSERT_TRUE(drops());
    EXPECT_FALSE(shows("dropHighlight"));
    // The effect must be gone after the drop, or the main area would stay dimmed behind nothing.
    EXPECT_EQ(find("mainArea")->graphicsEffect(), nullptr);
    EXPECT_EQ(model->selectedInputURLs(),
              (std::vector<QUrl>{fileUrl("/Users/me/Downloads/Synth Bundle.dmg"),
                                 fileUrl("/Users/me/Downloads/Drum Machine.component")}));
    // A drop during the scan is taken too, and added to the queue.
    ASSERT_TRUE(model->isScanning());
    ASSERT_TRUE(dragEnters({fileUrl("/Users/me/Downloads/Reverb.pkg")}));
    // The wording changes with the state: during a scan the drop adds to the queue of two, which
    // makes three below.
    EXPECT_EQ(textOf("dropHighlightText"), "Drop to Add Installers or Folders to Queue");
    shot("batch-drop-highlight-queue");
    ASSERT_TRUE(drops());
    EXPECT_EQ(model->selectedInputURLs().size(), 3u);
    EXPECT_TRUE(model->isScanning());
}

// The drop is sent even after the drag was refused, so the drop handler has to turn it away by
// itself and leave the inputs untouched.
TEST_F(BatchDropTest, WebLinksAndDropsDuringARunAreRefused) {
    EXPECT_FALSE(dragEnters({QUrl("https://example.com/Synth.dmg")}));
    EXPECT_FALSE(shows("dropHighlight"));
    EXPECT_FALSE(drops());
    EXPECT_TRUE(model->selectedInputURLs().empty());

    scanTo(cleanPreview());
    click("actionButton");
    QTest::keyClick(view->findChild<ConfirmationSheet*>(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(model->isInstalling());
    EXPECT_FALSE(dragEnters({fileUrl("/Users/me/Downloads/Late.pkg")}));
    EXPECT_FALSE(shows("dropHighlight"));
    EXPECT_FALSE(drops());
    // Still just the input of the scan; the late package was not added.
    EXPECT_EQ(model->selectedInputURLs().size(), 1u);
    shot("batch-drop-refused-while-installing");
}

} // namespace
} // namespace bramlet::test
