// The application shell: quitting through the guard, the hooks between the delegate and the view
// models, the main window's sidebar and the one about window.
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "app/shell/AboutView.hpp"
#include "app/shell/AboutWindow.hpp"
#include "app/shell/AppHooks.hpp"
#include "app/shell/BramletApp.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/ui/MessageBoxAlerts.hpp"
#include "app/ui/Symbols.hpp"

#include "tests/models/BatchViewModelFixture.hpp"
#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/AuditorFakes.hpp"
#include "tests/support/app/PublishedForTests.hpp"
#include "tests/support/app/QtPrinting.hpp"
#include "tests/support/ui/Screenshots.hpp"
#include "tests/support/ui/UiEvents.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace bramlet {
namespace {
namespace fs = std::filesystem;
using test::FakeServices;

// The temporary stream is destroyed at the end of its statement, so the file is written and closed
// before the path is returned. An existing file is replaced, which lets a test change the versions
// under a running app. Empty version entries give a dictionary that holds just the bundle name.
fs::path writeInfoPlist(const fs::path& folder, const std::string& versionEntries) {
    fs::create_directories(folder);
    const fs::path file = folder / "Info.plist";
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\"><dict>"
                           "<key>CFBundleName</key><string>Bramlet</string>"
                        << versionEntries << "</dict></plist>\n";
    return file;
}

const char* const textVersions = "<key>CFBundleShortVersionString</key><string>2.3</string>"
                                 "<key>CFBundleVersion</key><string>41</string>";
// The same two keys and values as above, but typed as numbers instead of strings. The version
// tests expect the about window not to accept them.
const char* const numberVersions = "<key>CFBundleShortVersionString</key><real>2.3</real>"
                                   "<key>CFBundleVersion</key><integer>41</integer>";

// Builds a whole BramletApp on fakes, with its own Info.plist on disk. The callback that would end
// the event loop just counts, so a test can quit the app and still go on to check it. Calling
// start() is left to the tests, because several of them check the state before the main window
// appears.
class Shell : public ::testing::Test {
protected:
    Shell() {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests in one process share the path one after another, so the destructor has to remove
        // it.
        folder = fs::temp_directory_path() / ("shell-" + std::to_string(::getpid()));
        infoPlist = writeInfoPlist(folder, textVersions);
        // The fakes used here already exist, because default member initialisers run before the
        // constructor body. The callback captures this, so the app must not outlive the fixture.
        app = std::make_unique<BramletApp>(
            fakes.services(), infoPlist, [this] { ++endedLoops; },
            std::make_unique<BatchInstallerViewModel>(
                fakes.services(), BatchBackends{previews->builder(), coordinator}),
            std::make_unique<PluginAuditorViewModel>(fakes.services(), auditorFakes.backends()));
    }
    ~Shell() override {
        // The app goes first, while the fakes, the counter and the plist it was given still exist.
        // A test may already have reset it, in which case this does nothing.
        app.reset();
        fs::remove_all(folder);
    }

    MainWindow& window() { return app->mainWindow(); }
    ContentView& content() { return *window().content(); }
    QListWidget& sidebar() { return *window().findChild<QListWidget*>("sidebarList"); }

    void clickSidebarRow(int row) {
        // visualItemRect answers in viewport coordinates, so the click has to go to the viewport
        // and not to the list itself, whose frame would shift the position.
        QListWidget& list = sidebar();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
    }

    // The about windows that exist, shown or not.
    std::vector<QWidget*> aboutWindows() const {
        std::vector<QWidget*> found;
        // topLevelWidgets also lists hidden widgets, so a window that was closed but not yet
        // deleted is still counted here.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "aboutWindow") {
                found.push_back(widget);
            }
        }
        return found;
    }

    // Scans one plan and runs it, the runner answering with `events` and `status`.
    void runBatch(std::vector<vessik::RunnerEvent> events, std::int32_t status,
                  const vessik::InstallPlan& plan) {
        BatchInstallerViewModel& batch = app->batchViewModel();
        // The preview has to be in place before the scan job runs, since that job is what asks for
        // it.
        previews->willAnswer(test::FakePreviewBuilder::returning(test::previewOf({plan})));
        batch.addInputs({test::fileUrl("/in/A.pkg")}, true);
        // Nothing runs in the background: the test runs the queued scan itself, then the
        // main-thread work that carries its result back. Swapping the two would leave the plan
        // undelivered and canInstall() false.
        fakes.workers.runAll("scan");
        fakes.mainThread.runAll();
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's
        // later checks would still run and fail as well.
        ASSERT_TRUE(batch.canInstall());
        // The coordinator's answers are set before the install job is run, as that job is where
        // they are used.
        coordinator->events = std::move(events);
        coordinator->status = status;
        batch.startInstall();
        // The run is still under way here because its job is merely queued. It ends once the
        // worker queue and then the main-thread queue have been run.
        ASSERT_TRUE(batch.isInstalling());
        fakes.workers.runAll("install");
        fakes.mainThread.runAll();
        ASSERT_FALSE(batch.isInstalling());
    }

    FakeServices fakes;
    std::shared_ptr<test::FakePreviewBuilder> previews =
        std::make_shared<test::FakePreviewBuilder>();
    std::shared_ptr<test::FakeBatchCoordinator> coordinator =
        std::make_shared<test::FakeBatchCoordinator>();
    test::FakeAuditorBackends auditorFakes;
    fs::path folder;
    fs::path infoPlist;
    // Goes up by one each time the app asks for its event loop to end, so 0 means that quitting
    // was refused or never tried.
    int endedLoops = 0;
    std::unique_ptr<BramletApp> app;
};

// --- Quitting ------------------------------------------------------------------------------------

TEST_F(Shell, QuittingWithNoBatchEndsAtOnce) {
    app->start();
    app->requestQuit();
    EXPECT_EQ(endedLoops, 1);
    EXPECT_TRUE(fakes.alerts.shown.empty());
}

// Tries three ways out while a batch runs: closing the window, the quit shortcut and the end of
// the session. The fake alerts return at once, so the number shown rises 1, 2, 3 with the
// attempts.
TEST_F(Shell, QuittingDuringABatchAlertsOncePerAttemptAndKeepsRunning) {
    app->start();
    window().activateWindow();
    // The quit shortcut is delivered through the active window, so the key clicks below would have
    // no effect if the window had not become active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // Sets the flag directly, with no run behind it, so the state cannot change until the test
    // changes it back.
    PublishedForTests::set(app->batchViewModel().isInstalling, true);

    // close() returns false when the window ignores its close event, which is how the refusal
    // shows here.
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(fakes.alerts.shown.size(), 1u);

    QTest::keyClick(&window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(fakes.alerts.shown.size(), 2u);

    EXPECT_FALSE(app->mayEndSession());
    EXPECT_EQ(fakes.alerts.shown.size(), 3u);

    for (const Alert& alert : fakes.alerts.shown) {
        EXPECT_EQ(alert.message, "An installation is still running");
        EXPECT_EQ(alert.informativeText,
                  "Quitting now could leave a plugin partly installed. Use Stop After Current "
                  "Package, then quit when it finishes.");
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"Keep Installing"});
    }
    EXPECT_EQ(endedLoops, 0);
    EXPECT_TRUE(app->batchViewModel().isInstalling());

    // Once the batch has finished, quitting goes ahead.
    PublishedForTests::set(app->batchViewModel().isInstalling, false);
    QTest::keyClick(&window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(endedLoops, 1);
    // Still the three alerts from the refused attempts: a quit that is allowed shows none.
    EXPECT_EQ(fakes.alerts.shown.size(), 3u);
}

// The quit guard's alert says an installation is running: once the run has ended it goes by
// itself, and the program stays with the run's summary.
TEST_F(Shell, TheQuitAlertClosesWhenTheRunEnds) {
    MessageBoxAlerts boxes;
    const AppServices fake = fakes.services();
    // Takes over the fake services one by one and swaps in real message boxes, because a fake
    // alert would return at once and could not be seen closing.
    const AppServices services{fake.mainThread, fake.workers,   fake.clock,    boxes,
                               fake.panels,     fake.clipboard, fake.workspace};
    // The new app is completely built before the assignment destroys the one from the fixture,
    // which was never started.
    app = std::make_unique<BramletApp>(
        services, infoPlist, [this] { ++endedLoops; },
        std::make_unique<BatchInstallerViewModel>(services,
                                                  BatchBackends{previews->builder(), coordinator}),
        std::make_unique<PluginAuditorViewModel>(services, auditorFakes.backends()));
    app->start();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    BatchInstallerViewModel& batch = app->batchViewModel();
    const vessik::InstallPlan plan = test::samplePlan("Kettle Echo");
    previews->willAnswer(test::FakePreviewBuilder::returning(test::previewOf({plan})));
    batch.addInputs({test::fileUrl("/in/A.pkg")}, true);
    fakes.workers.runAll("scan");
    fakes.mainThread.runAll();
    // Describes a run of one plan that succeeds: the plan's own event comes first, then the end of
    // the batch with exit code 0 and that plan's id as completed.
    vessik::RunnerEvent ended{.kind = vessik::RunnerEvent::Kind::batchCompleted};
    ended.exitCode = 0;
    ended.completedPlanIDs = std::vector{plan.id};
    coordinator->events = {{.kind = vessik::RunnerEvent::Kind::planSucceeded,
                            .planID = plan.id,
                            .index = 1,
                            .total = 1,
                            .verifiedCount = 1},
                           ended};
    coordinator->status = 0;
    batch.startInstall();
    ASSERT_TRUE(batch.isInstalling());

    bool alertShown = false;
    bool closedByTest = false;
    // Has to be set up before close() is called, because close() then stays inside the alert's
    // modal loop until the alert goes. The handler runs within that loop, so the install finishes
    // while the alert is still open.
    test::whenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        alertShown = box != nullptr;
        if (!box) {
            return;
        }
        test::saveScreenshot(window(), "quit_alert_during_run");
        // Should the alert stay, the test closes it rather than wait for ever.
        QTimer::singleShot(3000, box, [box, &closedByTest] {
            closedByTest = true;
            box->reject();
        });
        fakes.workers.runAll("install");
        fakes.mainThread.runAll();
    });
    // Returns once the alert has gone. The answer is still false although the run has ended by
    // then: the end of the run closes the alert but does not turn the refused close into a quit.
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(alertShown);
    EXPECT_FALSE(closedByTest) << "the alert stayed after the run had ended";
    EXPECT_FALSE(batch.isInstalling());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(endedLoops, 0);
    test::saveScreenshot(window(), "quit_alert_gone_after_run");
}

// The end of the desktop session: refused during a batch, with the alert when the session
// manager lets the application ask and silently when it does not.
TEST_F(Shell, TheSessionEndIsRefusedDuringABatchWithOrWithoutAnAlert) {
    app->start();
    EXPECT_TRUE(app->mayEndSession(false));
    PublishedForTests::set(app->batchViewModel().isInstalling, true);
    EXPECT_FALSE(app->mayEndSession(false));
    // The refusal just above came without an alert, so the count starts from zero for the attempt
    // that may ask.
    EXPECT_TRUE(fakes.alerts.shown.empty());
    EXPECT_FALSE(app->mayEndSession(true));
    EXPECT_EQ(fakes.alerts.shown.size(), 1u);
    EXPECT_EQ(endedLoops, 0);
    PublishedForTests::set(app->batchViewModel().isInstalling, false);
    EXPECT_TRUE(app->mayEndSession(false));
    EXPECT_TRUE(app->mayEndSession(true));
}

// start() is not called, so the hooks are still empty std::function objects. Calling one of those
// would throw, so the delegate has to allow the quit without asking them.
TEST_F(Shell, QuittingBeforeAnyWindowAppearedClosesNothing) {
    EXPECT_FALSE(app->delegate().onTerminate);
    EXPECT_FALSE(app->delegate().isInstalling);
    EXPECT_FALSE(app->batchViewModel().onInstallDidFinish);
    EXPECT_TRUE(app->mayEndSession());
    app->requestQuit();
    EXPECT_EQ(endedLoops, 1);
    EXPECT_TRUE(fakes.alerts.shown.empty());
    // Quitting must not start any work either: no scan is left waiting in the worker queue.
    EXPECT_EQ(fakes.workers.pending("scan"), 0u);
}

TEST_F(Shell, TheWindowAppearingConnectsTheHooks) {
    app->start();
    EXPECT_TRUE(app->delegate().onTerminate);
    EXPECT_TRUE(app->delegate().isInstalling);
    EXPECT_TRUE(app->batchViewModel().onInstallDidFinish);
    EXPECT_FALSE(app->delegate().isInstalling());
    PublishedForTests::set(app->batchViewModel().isInstalling, true);
    // The hook reads the flag each time it is called. It answered false two lines earlier and now
    // answers true without being connected again.
    EXPECT_TRUE(app->delegate().isInstalling());
}

// The quit guard's alert as the desktop shows it.
TEST(QuitGuard, Screenshot) {
    MessageBoxAlerts alerts;
    // The box is closed before anything is checked: a failed check inside the modal loop would
    // leave it open until the time-out.
    bool wasMessageBox = false;
    std::vector<QString> buttons;
    test::whenModalShows([&](QWidget* modal) {
        if (modal == nullptr) {
            return;
        }
        test::saveScreenshot(*modal, "quit_guard_alert");
        auto* box = qobject_cast<QMessageBox*>(modal);
        wasMessageBox = box != nullptr;
        if (box != nullptr) {
            for (QAbstractButton* button : box->buttons()) {
                buttons.push_back(button->text());
            }
        }
        if (box != nullptr && !box->buttons().empty()) {
            // Clicking the first button ends the modal loop, and present() is then expected to
            // return 0. The other branch closes whatever else appeared, so the test cannot hang on
            // it.
            box->buttons().front()->click();
        } else {
            modal->close();
        }
    });
    EXPECT_EQ(alerts.present(BramletAppDelegate::installationRunningAlert()), 0);
    EXPECT_TRUE(wasMessageBox);
    EXPECT_EQ(buttons, std::vector<QString>{"Keep Installing"});
}

// --- The hooks -----------------------------------------------------------------------------------

class BatchDouble : public Observable {
public:
    // Offers what connectAppHooks needs from a batch view model, so the hooks can be tested
    // without a real install. The counter shows whether, and how often, the session was closed.
    Published<bool, BatchDouble> isInstalling{*this, "isInstalling", false};
    std::function<void()> onInstallDidFinish;
    void closeSessionAtQuit() { ++closes; }
    int closes = 0;
};

class AuditorDouble : public QObject {
public:
    // Counts instead of scanning, which shows which of several auditors a hook has reached.
    void refresh() { ++refreshes; }
    int refreshes = 0;
};

// Connects two pairs of view models in turn, as if the window had appeared twice. The first pair
// is kept alive to the end, so a hook still bound to it would show up in its counters.
TEST(AppHooks, EachAppearanceReplacesTheHooksAndTheyHoldTheirViewModelsWeakly) {
    FakeServices fakes;
    BramletAppDelegate delegate(fakes.alerts);
    auto firstBatch = std::make_unique<BatchDouble>();
    auto firstAuditor = std::make_unique<AuditorDouble>();
    connectAppHooks(delegate, *firstBatch, *firstAuditor);

    auto batch = std::make_unique<BatchDouble>();
    auto auditor = std::make_unique<AuditorDouble>();
    connectAppHooks(delegate, *batch, *auditor);

    // Just the second batch is installing, so a true answer proves that the delegate now asks that
    // one.
    PublishedForTests::set(batch->isInstalling, true);
    EXPECT_TRUE(delegate.isInstalling());
    EXPECT_FALSE(delegate.applicationShouldTerminate());
    batch->onInstallDidFinish();
    EXPECT_EQ(auditor->refreshes, 1);
    EXPECT_EQ(firstAuditor->refreshes, 0);

    // Without their view models the hooks do nothing and quitting is allowed.
    auditor.reset();
    // The batch is still alive while the auditor is gone, so the finish hook has to notice the
    // missing auditor by itself.
    batch->onInstallDidFinish();
    batch.reset();
    EXPECT_FALSE(delegate.isInstalling());
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    // The second batch no longer exists, and the hook must not fall back to the first, which does:
    // its count stays at 0.
    delegate.applicationWillTerminate();
    EXPECT_EQ(firstBatch->closes, 0);
}

TEST(AppHooks, TerminatingClosesTheSessionOnceHoweverTheEndIsReached) {
    FakeServices fakes;
    BramletAppDelegate delegate(fakes.alerts);
    BatchDouble batch;
    AuditorDouble auditor;
    connectAppHooks(delegate, batch, auditor);
    // Called twice on purpose: the second call must not close the session again, so the count ends
    // at 1 and not 2.
    delegate.applicationWillTerminate();
    delegate.applicationWillTerminate();
    EXPECT_EQ(batch.closes, 1);
}

// One outcome of an install run. `confirmed` decides both the events the runner sends and whether
// a rescan is expected.
struct HookCase {
    std::string label;
    bool confirmed;
};
// GoogleTest finds this overload by argument lookup and prints the label in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const HookCase& c, std::ostream* os) {
    *os << c.label;
}

// Shell is already a ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class ShellInstallFinished : public Shell, public ::testing::WithParamInterface<HookCase> {};

// The auditor's screen is never shown in either case, so a scan it starts is the hook's.
TEST_P(ShellInstallFinished, RescansOnlyWhenAPlanWasConfirmed) {
    const bool confirmed = GetParam().confirmed;
    app->start();
    const vessik::InstallPlan plan = test::samplePlan("Kettle Echo");
    vessik::RunnerEvent ended{.kind = vessik::RunnerEvent::Kind::batchCompleted};
    std::vector<vessik::RunnerEvent> events;
    // A confirmed run has a succeeded plan with one verified item, exit code 0 and the plan's id
    // in the completed list. The other has a failed plan, exit code 1 and an empty list.
    if (confirmed) {
        events.push_back({.kind = vessik::RunnerEvent::Kind::planSucceeded,
                          .planID = plan.id,
                          .index = 1,
                          .total = 1,
                          .verifiedCount = 1});
        ended.exitCode = 0;
        ended.completedPlanIDs = std::vector{plan.id};
    } else {
        events.push_back({.kind = vessik::RunnerEvent::Kind::planFailed,
                          .planID = plan.id,
                          .index = 1,
                          .total = 1,
                          .message = "The installer failed."});
        ended.exitCode = 1;
        ended.completedPlanIDs = std::vector<vessik::Uuid>{};
    }
    events.push_back(ended);
    // Makes sure that no scan is running beforehand, as one would let the confirmed case pass
    // without the hook doing anything.
    ASSERT_FALSE(app->auditorViewModel().isScanning());
    runBatch(events, confirmed ? 0 : 1, plan);
    // The hook's scan is queued but has not been run, so isScanning() still shows whether it was
    // started.
    EXPECT_EQ(app->auditorViewModel().isScanning(), confirmed);
    // The app is destroyed before the queues are run, so a scan left over from the confirmed case
    // finishes after its view model has gone and has to cope with that.
    app.reset();
    fakes.workers.runAll("scan");
    fakes.mainThread.runAll();
}

INSTANTIATE_TEST_SUITE_P(Runs, ShellInstallFinished,
                         ::testing::Values(HookCase{"Confirmed", true},
                                           HookCase{"NothingConfirmed", false}),
                         test::CaseLabel());

// --- The main window -----------------------------------------------------------------------------

TEST_F(Shell, StartsOnTheBatchInstallerAndTheSidebarSwitchesScreens) {
    app->start();
    ASSERT_EQ(sidebar().count(), 2);
    EXPECT_EQ(sidebar().item(0)->text(), "Batch Installer");
    // The item keeps the name of its symbol in a custom data role, so the icon can be checked
    // without comparing pixels.
    EXPECT_EQ(sidebar().item(0)->data(Qt::UserRole + 1).toString(), "shippingbox");
    EXPECT_EQ(sidebar().item(1)->text(), "Installed Plugins");
    EXPECT_EQ(sidebar().item(1)->data(Qt::UserRole + 1).toString(), "slider.horizontal.3");

    EXPECT_TRUE(sidebar().item(0)->isSelected());
    EXPECT_EQ(content().selection(), SidebarSection::batchInstaller);
    EXPECT_EQ(content().detail()->objectName(), "batchInstallerView");
    EXPECT_EQ(window().windowTitle(), "Batch Installer");
    test::saveScreenshot(window(), "main_window_batch_installer");

    clickSidebarRow(1);
    EXPECT_EQ(content().selection(), SidebarSection::installedPlugins);
    // detail() is asked again after each click, because switching replaces the screen and an
    // earlier pointer would be stale.
    EXPECT_EQ(content().detail()->objectName(), "pluginAuditorView");
    EXPECT_EQ(window().windowTitle(), "Installed Plugins");
    test::saveScreenshot(window(), "main_window_installed_plugins");

    clickSidebarRow(0);
    EXPECT_EQ(content().detail()->objectName(), "batchInstallerView");
    EXPECT_EQ(window().windowTitle(), "Batch Installer");
}

TEST_F(Shell, NoSelectionKeepsTheBatchInstaller) {
    app->start();
    // Moves to the other screen first, so that the fallback to the batch installer is a visible
    // change and not just the starting state.
    clickSidebarRow(1);
    sidebar().clearSelection();
    EXPECT_EQ(content().selection(), std::nullopt);
    EXPECT_EQ(content().detail()->objectName(), "batchInstallerView");
    EXPECT_EQ(window().windowTitle(), "Batch Installer");
}

TEST_F(Shell, ViewModelStateSurvivesSwitchingScreens) {
    app->start();
    app->batchViewModel().addInputs({test::fileUrl("/in/Kettle Echo.zip")}, true);
    app->auditorViewModel().setSearchText("kettle");
    // A QPointer turns null when its widget is deleted, which lets the last part of the test tell
    // a screen that was destroyed from one that was merely hidden.
    const QPointer<QWidget> firstBatchScreen = content().detail();

    clickSidebarRow(1);
    clickSidebarRow(0);
    clickSidebarRow(1);

    // Compares addresses: the rebuilt screens must work on the app's own view models, not on
    // copies. That is why the input and the search text are still there.
    EXPECT_EQ(&content().batchViewModel(), &app->batchViewModel());
    EXPECT_EQ(&content().auditorViewModel(), &app->auditorViewModel());
    EXPECT_EQ(app->batchViewModel().selectedInputURLs(),
              std::vector<QUrl>{test::fileUrl("/in/Kettle Echo.zip")});
    EXPECT_EQ(app->auditorViewModel().searchText(), "kettle");
    // The screen itself was made afresh: its own transient state starts over.
    clickSidebarRow(0);
    EXPECT_TRUE(firstBatchScreen.isNull());
    EXPECT_EQ(content().detail()->objectName(), "batchInstallerView");
}

TEST_F(Shell, TheWindowKeepsItsMinimumAndTheSidebarItsRange) {
    app->start();
    // Asks for less than the minimum on purpose: 400 by 300 has to end as a content area of at
    // least 980 by 620.
    window().resize(400, 300);
    QApplication::processEvents();
    EXPECT_GE(content().width(), 980);
    EXPECT_GE(content().height(), 620);

    auto* split = window().findChild<QSplitter*>("splitView");
    ASSERT_NE(split, nullptr);
    QWidget* sidebarColumn = split->widget(0);
    EXPECT_EQ(sidebarColumn->width(), ContentView::sidebarIdealWidth);
    // The splitter keeps the sidebar within its limits whatever is asked for: 400 becomes 240
    // here, and 100 becomes 185 below.
    split->setSizes({400, 600});
    EXPECT_EQ(sidebarColumn->width(), 240);
    split->setSizes({100, 900});
    EXPECT_EQ(sidebarColumn->width(), 185);
}

TEST_F(Shell, AFooterWithoutAnApplicationIconShowsTheDial) {
    // The dial stands in for a missing application icon, so the test first makes sure that the
    // test program has not set one.
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    app->start();
    auto* icon = window().findChild<QLabel*>("aboutButtonIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->property(Symbols::property).toString(), "dial.high.fill");
    auto* info = window().findChild<QLabel*>("aboutButtonInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->property(Symbols::property).toString(), "info.circle");
}

// --- The about window ----------------------------------------------------------------------------

TEST_F(Shell, TheAboutWindowOpensOnceFromTheMenuAndTheFooter) {
    app->start();
    ASSERT_TRUE(aboutWindows().empty());
    // Asks for the window four times, twice from the menu and twice from the footer, and expects a
    // single window from all of them.
    window().aboutAction()->trigger();
    window().aboutAction()->trigger();
    auto* footer = window().findChild<QAbstractButton*>("aboutButton");
    ASSERT_NE(footer, nullptr);
    QTest::mouseClick(footer, Qt::LeftButton);
    QTest::mouseClick(footer, Qt::LeftButton);
    ASSERT_EQ(aboutWindows().size(), 1u);
    QWidget* about = aboutWindows().front();
    EXPECT_EQ(about, app->aboutWindow());
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Bramlet");
    // The window system activates a window some time after it is shown, so the event loop is
    // turned until that has happened.
    EXPECT_TRUE(test::turnEventLoopUntil([&] { return QApplication::activeWindow() == about; }));

    // Closed and opened again: still one, with the same content.
    about->close();
    QApplication::processEvents();
    // processEvents() called outside a running event loop does not carry out deleteLater, so
    // deferred deletes are sent explicitly. A closed window still waiting for its deletion would
    // otherwise be counted beside the new one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window().aboutAction()->trigger();
    ASSERT_EQ(aboutWindows().size(), 1u);
    EXPECT_EQ(aboutWindows().front()->findChild<QLabel*>("aboutVersionLine")->text(),
              "Version 2.3 (41)");
}

// `entries` is put into the Info.plist as it stands, and `line` is the text the about window must
// then show.
struct AboutVersionCase {
    std::string label;
    const char* entries;
    const char* line;
};
void PrintTo(const AboutVersionCase& c, std::ostream* os) {
    *os << c.label;
}

class ShellAboutVersion : public Shell, public ::testing::WithParamInterface<AboutVersionCase> {};

// Read from the bundle each time the window is built.
TEST_P(ShellAboutVersion, ShowsTheBundlesVersionTextsAndFallsBackForNumbers) {
    // The app was built while this file still said 2.3 and 41. The cases that expect 1.0.0 can
    // therefore pass only if the versions are read when the window opens, not when the app is
    // made.
    writeInfoPlist(folder, GetParam().entries);
    // start() is not called, so this also shows that the about window does not depend on the main
    // window having appeared.
    app->openAboutWindow();
    QWidget* about = app->aboutWindow();
    ASSERT_NE(about, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(about->findChild<QLabel*>("aboutVersionLine")->text(), GetParam().line);
    // One side is made a std::string so that the texts are compared and not the two pointers. The
    // screenshot is taken for the text versions alone.
    if (std::string(GetParam().entries) == textVersions) {
        test::saveScreenshot(*about, "about_window");
    }
    about->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Versions typed as numbers count the same as missing ones: both give 1.0.0 and 1, although the
// Numbers file holds 2.3 and 41.
INSTANTIATE_TEST_SUITE_P(
    Bundles, ShellAboutVersion,
    ::testing::Values(AboutVersionCase{"Numbers", numberVersions, "Version 1.0.0 (1)"},
                      AboutVersionCase{"NoVersions", "", "Version 1.0.0 (1)"},
                      AboutVersionCase{"Texts", textVersions, "Version 2.3 (41)"}),
    test::CaseLabel());

TEST_F(Shell, TheAboutTextsWrapInsideTheFixedWidthAndTheLinksOpenThroughTheWorkspace) {
    // Built directly from two version texts, without the app or its plist. The fake workspace
    // records the addresses it is asked to open, so no browser or mail program starts.
    AboutWindow about({"2.3", "41"}, fakes.workspace);
    about.show();
    QApplication::processEvents();
    EXPECT_EQ(about.width(), AboutView::width);
    auto* description = about.findChild<QLabel*>("aboutDescription");
    ASSERT_NE(description, nullptr);
    EXPECT_LE(description->width(), 300);
    // Taller than two lines of its font while at most 300 wide: the text must have wrapped, since
    // a single line could not be that high.
    EXPECT_GT(description->height(), 2 * description->fontMetrics().height());
    EXPECT_EQ(about.findChild<QLabel*>("aboutIcon")->property(Symbols::property).toString(),
              "dial.high.fill");

    auto* support = about.findChild<QLabel*>("aboutSupportLink");
    auto* web = about.findChild<QLabel*>("aboutWebLink");
    ASSERT_NE(support, nullptr);
    ASSERT_NE(web, nullptr);
    // Looks for the name between two tags of the label's rich text, so it checks what the reader
    // sees and not the link's target.
    EXPECT_EQ(web->text().contains(">bramlet.app<"), true);
    // Each label is its link alone, so a click at its centre lands on the link.
    QTest::mouseClick(support, Qt::LeftButton, {}, support->rect().center());
    QTest::mouseClick(web, Qt::LeftButton, {}, web->rect().center());
    // The workspace keeps the order of the clicks, so the support link has to come before the web
    // link.
    EXPECT_EQ(fakes.workspace.opened,
              (std::vector<QUrl>{QUrl("mailto:support@bramlet.app"), QUrl("https://bramlet.app")}));
}

} // namespace
} // namespace bramlet
