// The batch view model's inputs, formats and scans.
#include "tests/models/BatchViewModelFixture.hpp"
#include "tests/support/StandinTesting.hpp"

#include <filesystem>
#include <thread>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using vessik::PlugInFormat;

// Turns queued URLs into plain local paths, in queue order, so that the expectations can be
// written as simple strings.
std::vector<std::string> paths(const std::vector<QUrl>& urls) {
    std::vector<std::string> result;
    for (const auto& url : urls) {
        result.push_back(url.toLocalFile().toStdString());
    }
    return result;
}

// Reduces plans to their labels, in order, so that a case can name the plans it expects without
// spelling out whole plans.
std::vector<std::string> labels(const std::vector<vessik::InstallPlan>& plans) {
    std::vector<std::string> result;
    for (const auto& plan : plans) {
        result.push_back(plan.label);
    }
    return result;
}

// The fake workers record a priority under each worker's name. Comparing with a list of one
// element also proves that only one worker of each name was made.
TEST_F(BatchViewModelTest, ScansRunAtUserInitiatedPriority) {
    EXPECT_EQ(fakes.workers.priorities("scan"),
              std::vector<WorkPriority>{WorkPriority::userInitiated});
    EXPECT_EQ(fakes.workers.priorities("install"),
              std::vector<WorkPriority>{WorkPriority::standard});
}

// Nothing has been called on the model yet, so these are its initial values. Later tests rely on
// them, for example when they expect a scan to see every format that was not switched off.
TEST_F(BatchViewModelTest, StartsEmptyWithEveryFormatAndSkipUpToDateOn) {
    EXPECT_TRUE(model->selectedInputURLs().empty());
    EXPECT_EQ(model->preview(), nullptr);
    EXPECT_FALSE(model->isScanning());
    EXPECT_EQ(model->scanError(), std::nullopt);
    EXPECT_TRUE(model->allowedNames().empty());
    EXPECT_EQ(model->enabledFormats(),
              (std::set{PlugInFormat::au, PlugInFormat::vst3, PlugInFormat::vst2, PlugInFormat::aax,
                        PlugInFormat::clap}));
    EXPECT_TRUE(model->skipUpToDate());
    EXPECT_FALSE(model->skipFlagged());
    EXPECT_FALSE(model->isInstalling());
    EXPECT_FALSE(model->stopRequested());
    EXPECT_EQ(model->currentInstallIndex(), 0);
    EXPECT_EQ(model->totalInstallCount(), 0);
    EXPECT_EQ(model->activePlanID(), std::nullopt);
    EXPECT_EQ(model->heartbeatNote(), std::nullopt);
    EXPECT_TRUE(model->planStates().empty());
    EXPECT_TRUE(model->liveLogLines().empty());
    EXPECT_FALSE(model->showLogDrawer());
    EXPECT_FALSE(model->showInstallConfirmation());
    EXPECT_EQ(model->postInstallSummary(), std::nullopt);
    // This is a callback, and here it must still be unset.
    EXPECT_FALSE(model->onInstallDidFinish);
    EXPECT_FALSE(model->hasActiveSession());
    EXPECT_EQ(model->inputSummaryText(), "");
    EXPECT_FALSE(model->canInstall());
    // One serial worker of each kind for the life of the view model.
    EXPECT_EQ(fakes.workers.made("scan"), 1u);
    EXPECT_EQ(fakes.workers.made("install"), 1u);
}

// One call of addInputs. When queued is not empty those paths are added and scanned first, and
// expected is the whole queue after the call, in order.
struct AddCase {
    std::string label;
    std::vector<std::string> queued; // before the call
    std::vector<QUrl> urls;
    bool replace = false;
    std::vector<std::string> expected;
};
void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.label;
}

class AddInputs : public BatchViewModelTest, public ::testing::WithParamInterface<AddCase> {};

// Runs each case against an empty or a prepared queue, then checks both the queue and the inputs
// that the scan really received, so the two cannot drift apart.
TEST_P(AddInputs, QueuesEachLocalPathOnceAsGivenFirstAndRescans) {
    const AddCase& c = GetParam();
    std::vector<QUrl> before;
    for (const auto& path : c.queued) {
        before.push_back(fileUrl(path));
    }
    if (!before.empty()) {
        model->addInputs(before, false);
        // Puts one name on the allow list, so that the check after the call can tell a list that
        // was kept from one that was emptied.
        model->toggleAllowedName("Uninstall Synth");
        fakes.workers.runAll("scan");
    }
    // Preparing the queue has already caused scans of its own, so the call under test is measured
    // as a difference from this count.
    const std::size_t scansBefore = previews->calls().size();
    model->addInputs(c.urls, c.replace);
    EXPECT_EQ(paths(model->selectedInputURLs()), c.expected);
    // The allow list is empty in two cases: the call replaced the queue, or no queue was prepared
    // and so no name was ever allowed. Adding to an existing queue must keep it.
    EXPECT_EQ(model->allowedNames().empty(), c.replace || c.queued.empty());
    EXPECT_TRUE(model->isScanning());
    fakes.workers.runAll("scan");
    ASSERT_EQ(previews->calls().size(), scansBefore + 1);
    // The inputs are copied into strings so that they compare directly with the expected queue,
    // order included.
    const auto scanned = previews->calls().back().inputs;
    EXPECT_EQ(std::vector<std::string>(scanned.begin(), scanned.end()), c.expected);
}

// "/in/./sub/../A.pkg" resolves to "/in/A.pkg", which is queued already and is dropped, while
// "/in/sub/./B.pkg/" loses its dot and its final slash. Letter case is ignored beyond ASCII too,
// so the two spellings of "Écho Δ.zip" count as one and the first is kept. In the last case the
// web address, the URL without a scheme, the file URL that names a server, the relative path and
// the empty URL are all refused, which leaves "/in/Real.pkg".
INSTANTIATE_TEST_SUITE_P(
    Cases, AddInputs,
    ::testing::Values(
        AddCase{"SameFileTwice",
                {},
                {fileUrl("/in/A.pkg"), fileUrl("/in/A.pkg")},
                false,
                {"/in/A.pkg"}},
        AddCase{"OtherLetterCaseKeepsTheFirst",
                {"/in/Synth.pkg"},
                {fileUrl("/IN/SYNTH.PKG"), fileUrl("/in/Echo.zip")},
                false,
                {"/in/Synth.pkg", "/in/Echo.zip"}},
        AddCase{"UnicodeLetterCase",
                {},
                {fileUrl("/in/\u00c9cho \u0394.zip"), fileUrl("/in/\u00e9cho \u03b4.zip")},
                false,
                {"/in/\u00c9cho \u0394.zip"}},
        AddCase{"DotComponentsResolved",
                {"/in/A.pkg"},
                {fileUrl("/in/./sub/../A.pkg"), fileUrl("/in/sub/./B.pkg/")},
                false,
                {"/in/A.pkg", "/in/sub/B.pkg"}},
        AddCase{"ReplaceEmptiesQueueAndAllowList",
                {"/in/A.pkg", "/in/B.pkg"},
                {fileUrl("/in/B.pkg"), fileUrl("/in/C.dmg")},
                true,
                {"/in/B.pkg", "/in/C.dmg"}},
        AddCase{"OnlyLocalFilesAreQueued",
                {},
                {QUrl("https://example.com/Synth.pkg"), QUrl("Synth.pkg"),
                 QUrl("file://server/share/Synth.pkg"), QUrl::fromLocalFile("relative/A.pkg"),
                 QUrl(), fileUrl("/in/Real.pkg")},
                false,
                {"/in/Real.pkg"}}),
    CaseLabel());

TEST_F(BatchViewModelTest, NothingToQueueChangesNothingAndStartsNoScan) {
    scanTo(previewOf({samplePlan("A")}));
    const auto before = model->selectedInputURLs();
    // Forgets what the first scan announced, so that whatever is in the list afterwards comes from
    // the calls below.
    announced.clear();
    for (const std::vector<QUrl>& urls :
         {std::vector<QUrl>{}, std::vector<QUrl>{QUrl("https://example.com/A.pkg")}}) {
        // With replace set, a list that holds nothing usable must not empty the queue either: the
        // URLs are judged before anything is thrown away.
        for (const bool replace : {false, true}) {
            model->addInputs(urls, replace);
        }
    }
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(model->selectedInputURLs(), before);
    EXPECT_EQ(fakes.workers.pending("scan"), 0u);
    EXPECT_NE(model->preview(), nullptr);
}

TEST_F(BatchViewModelTest, AddingClearsTheSummaryAndRescansEvenWhenNothingWasNew) {
    scanTo(previewOf({samplePlan("A")}));
    // "/in/a.PKG" differs from the queued "/in/A.pkg" only in letter case, so the queue keeps its
    // first spelling. The call still drops the preview and starts a scan, unlike a call with no
    // local file at all.
    model->addInputs({fileUrl("/in/a.PKG")}, false);
    EXPECT_EQ(paths(model->selectedInputURLs()), std::vector<std::string>{"/in/A.pkg"});
    EXPECT_TRUE(model->isScanning());
    EXPECT_EQ(model->preview(), nullptr);
    EXPECT_EQ(fakes.workers.pending("scan"), 2u); // the old session's close, then the scan
}

TEST_F(BatchViewModelTest, InputSummaryNamesOneInputByPathAndCountsMore) {
    EXPECT_EQ(model->inputSummaryText(), "");
    model->addInputs({fileUrl("/Users/me/Downloads/Kettle Synth 1.2.pkg")}, false);
    EXPECT_EQ(model->inputSummaryText(), "/Users/me/Downloads/Kettle Synth 1.2.pkg");
    std::vector<QUrl> more;
    // Eleven more inputs on top of the one already queued make the 12 in the summary.
    for (int i = 0; i < 11; ++i) {
        more.push_back(fileUrl("/in/" + std::to_string(i) + ".pkg"));
    }
    model->addInputs(more, false);
    EXPECT_EQ(model->inputSummaryText(), "12 items queued");
}

TEST_F(BatchViewModelTest, AScanShowsItsLogAndThenItsPreviewAnnouncingEachChangeOnce) {
    const auto plan = samplePlan("A");
    previews->willAnswer(FakePreviewBuilder::returning(previewOf({plan}), {"one", "two"}));
    model->addInputs({fileUrl("/in/A.pkg")}, true);
    // Only the two values that changed are announced. The log, the preview and the error were
    // empty before and stay silent.
    EXPECT_EQ(announced, (std::vector<std::string>{"selectedInputURLs", "isScanning"}));
    EXPECT_TRUE(model->hasActiveSession());
    EXPECT_FALSE(model->canInstall());

    announced.clear();
    // The scan finishes on its worker here, but what it reports only waits for the main thread.
    // The model must not change until that queue is run.
    fakes.workers.runAll("scan");
    EXPECT_TRUE(model->liveLogLines().empty()); // nothing before the main thread runs
    fakes.mainThread.runAll();
    EXPECT_EQ(model->liveLogLines(), (std::vector<std::string>{"one", "two"}));
    // The two log lines are announced one by one, then the result announces each value it changes
    // once. The log comes first because it was handed over before the result.
    EXPECT_EQ(announced, (std::vector<std::string>{"liveLogLines", "liveLogLines", "preview",
                                                   "isScanning", "planStates"}));
    ASSERT_NE(model->preview(), nullptr);
    EXPECT_EQ(model->preview()->plans, std::vector{plan});
    EXPECT_FALSE(model->isScanning());
    // States are keyed by plan id, and each plan in a new preview starts as pending.
    EXPECT_EQ(model->planStates(), (std::map<vessik::Uuid, PlanExecutionState>{
                                       {plan.id, PlanExecutionState::pending()}}));
    EXPECT_TRUE(model->canInstall());
    // The session stays with the preview.
    EXPECT_TRUE(fs::exists(previews->calls().back().folder));
    EXPECT_EQ(fakes.workers.pending("scan"), 0u);
}

TEST_F(BatchViewModelTest, AFailedScanShowsItsErrorAndDropsItsClosedSession) {
    scanTo(previewOf({samplePlan("A")}));
    EXPECT_TRUE(model->canInstall());
    // An answer serves one scan, so this failure is taken by the rescan below and not by the scan
    // that has already run.
    previews->willAnswer(FakePreviewBuilder::failing("No package or Mac plugin in A.zip", {"x"}));
    model->rescan();
    EXPECT_EQ(model->preview(), nullptr); // the earlier preview goes when the scan starts
    runScan();
    EXPECT_EQ(model->scanError(), "No package or Mac plugin in A.zip");
    EXPECT_FALSE(model->isScanning());
    EXPECT_EQ(model->preview(), nullptr);
    EXPECT_FALSE(model->hasActiveSession());
    EXPECT_FALSE(model->canInstall());
    EXPECT_EQ(model->liveLogLines(), std::vector<std::string>{"x"});
    EXPECT_FALSE(fs::exists(previews->calls().back().folder)); // closed by the scan itself
    // The inputs, allow list and formats stay.
    EXPECT_EQ(paths(model->selectedInputURLs()), std::vector<std::string>{"/in/A.pkg"});
}

// The error is checked twice: straight after the rescan is asked for, when no new result exists,
// and again after the scan succeeds.
TEST_F(BatchViewModelTest, ARescanClearsTheOldScanError) {
    previews->willAnswer(FakePreviewBuilder::failing("No package or Mac plugin in A.zip", {}));
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    runScan();
    ASSERT_EQ(model->scanError(), "No package or Mac plugin in A.zip");
    model->rescan();
    EXPECT_EQ(model->scanError(), std::nullopt);
    previews->willAnswer(FakePreviewBuilder::returning(previewOf({samplePlan("A")})));
    runScan();
    EXPECT_EQ(model->scanError(), std::nullopt);
    EXPECT_NE(model->preview(), nullptr);
}

TEST_F(BatchViewModelTest, AScanThatThrowsAnythingElseFailsWithAPlainSentence) {
    // An int does not derive from std::exception and carries no message, so the model has to catch
    // everything and supply its own sentence. The session must still be closed on this path.
    previews->willAnswer([](vessik::ArchiveSession&,
                            const FakePreviewBuilder::Log&) -> vessik::BatchPreview { throw 42; });
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    runScan();
    EXPECT_EQ(model->scanError(), "The scan failed.");
    EXPECT_FALSE(model->isScanning());
    EXPECT_FALSE(model->hasActiveSession());
    EXPECT_FALSE(fs::exists(previews->calls().back().folder));
}

// Two rescans in quick succession: each replaced session's close waits on the serial scan
// worker behind its own scan and ahead of the next, and only the newest scan reaches the screen.
TEST_F(BatchViewModelTest, OnlyTheNewestScanReachesTheScreenAndEachOldSessionIsClosedOnce) {
    const auto first = samplePlan("First");
    const auto second = samplePlan("Second");
    // Answers are used in the order given, one for each scan that runs. Replaced scans take theirs
    // too, so three scans need three answers even though only the last is shown.
    previews->willAnswer(FakePreviewBuilder::returning(previewOf({first}), {"first log"}));
    previews->willAnswer(FakePreviewBuilder::failing("first failure"));
    previews->willAnswer(FakePreviewBuilder::returning(previewOf({second}), {"second log"}));
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    // Each rescan queues the close of the session it replaces and then its own scan, so the first
    // scan and two rescans make 1 + 2 + 2 = 5 jobs.
    model->rescan();
    model->rescan();
    EXPECT_EQ(fakes.workers.pending("scan"), 5u); // scan, close, scan, close, scan

    // The first scan runs alone; its log and result are dropped.
    ASSERT_TRUE(fakes.workers.runNext("scan"));
    EXPECT_EQ(previews->calls().size(), 1u);
    fakes.mainThread.runAll();
    EXPECT_TRUE(model->liveLogLines().empty());
    EXPECT_EQ(model->preview(), nullptr);
    // The dropped result must not end the scanning state, because the newest scan has not run yet.
    EXPECT_TRUE(model->isScanning());
    // Runs the close of the first session. The builder's call count staying at one shows that this
    // job was not a scan.
    ASSERT_TRUE(fakes.workers.runNext("scan"));
    EXPECT_EQ(previews->calls().size(), 1u) << "the close comes before the next scan";
    // The failure of the second is never shown.
    ASSERT_TRUE(fakes.workers.runNext("scan"));
    ASSERT_TRUE(fakes.workers.runNext("scan"));
    fakes.mainThread.runAll();
    EXPECT_EQ(model->scanError(), std::nullopt);
    EXPECT_TRUE(model->isScanning());

    ASSERT_TRUE(fakes.workers.runNext("scan"));
    fakes.mainThread.runAll();
    // The log holds only the newest scan's line, so "first log" was neither shown nor kept for
    // later.
    EXPECT_EQ(model->liveLogLines(), std::vector<std::string>{"second log"});
    ASSERT_NE(model->preview(), nullptr);
    EXPECT_EQ(model->preview()->plans, std::vector{second});

    // The replaced sessions are released; the newest stays with its preview.
    const auto calls = previews->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FALSE(fs::exists(calls[0].folder));
    EXPECT_FALSE(fs::exists(calls[1].folder));
    EXPECT_TRUE(fs::exists(calls[2].folder));
    EXPECT_EQ(fakes.workers.pending("scan"), 0u);
    EXPECT_TRUE(model->hasActiveSession());
}

// A replaced session is closed at once for the scan (it stops at its next input), while its
// release is left to the scan worker, off the main thread.
TEST_F(BatchViewModelTest, AReplacedSessionStopsItsScanAtOnceAndIsReleasedOffTheMainThread) {
    std::vector<bool> closedWhenScanned;
    // Notes at the start of each scan whether its session was already closed, which gives one
    // entry per scan in the order they ran.
    const auto recordClosed = [&](vessik::ArchiveSession& session, const FakePreviewBuilder::Log&) {
        closedWhenScanned.push_back(session.isClosed());
        return previewOf({samplePlan("A")});
    };
    previews->willAnswer(recordClosed);
    previews->willAnswer(recordClosed);
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    runScan();
    // Kept so that the same folder can be checked before and after the worker has run the close.
    const fs::path previewed = previews->calls().back().folder;
    model->addInputs({fileUrl("/in/B.pkg")}, false); // replaces the previewed session
    model->rescan();                                 // replaces the one just started
    EXPECT_TRUE(fs::exists(previewed));              // nothing released on the main thread
    previews->willAnswer(recordClosed);
    runScan();
    // The first scan had an open session. The one for B.pkg was replaced by the rescan before the
    // worker reached it, so it ran with a closed session. The rescan itself ran with an open one.
    EXPECT_EQ(closedWhenScanned, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(fs::exists(previewed));
}

// A scan replaced while it runs removes what it made after the replacement when it ends.
TEST_F(BatchViewModelTest, AScanReplacedWhileItRunsRemovesItsLateFolders) {
    fs::path late;
    previews->willAnswer([&](vessik::ArchiveSession& session, const FakePreviewBuilder::Log&) {
        // The worker job runs on the test's own thread, so the scan can replace its own session
        // midway without a second thread.
        model->rescan(); // replaced mid-scan
        EXPECT_TRUE(session.isClosed());
        // A closed session still hands out a folder here, so something has to remove that folder
        // after the close has been asked for.
        late = session.makeTemporaryDirectory("late-");
        return previewOf({samplePlan("Old")});
    });
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    // Runs the scan alone. The close and the new scan that the rescan queued are still waiting, so
    // the folders checked next can only have been removed by the end of this scan.
    ASSERT_TRUE(fakes.workers.runNext("scan"));
    EXPECT_FALSE(fs::exists(late));
    EXPECT_FALSE(fs::exists(previews->calls().front().folder));
    fakes.mainThread.runAll();
    EXPECT_EQ(model->preview(), nullptr);
    // The rescan made inside the answer is still queued, so the model goes on scanning although
    // the old scan has ended.
    EXPECT_TRUE(model->isScanning());
}

TEST_F(BatchViewModelTest, ClearingDuringAScanShowsTheEmptyStateAtOnceAndDropsTheScan) {
    previews->willAnswer(
        FakePreviewBuilder::failing("This scan was replaced by a newer one.", {"late line"}));
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    // With an input queued this starts another scan, so by the time the queue is cleared one
    // session has already been replaced and a second is current.
    model->toggleAllowedName("Uninstall A");
    model->clearInputs();
    EXPECT_TRUE(model->selectedInputURLs().empty());
    EXPECT_FALSE(model->isScanning());
    EXPECT_TRUE(model->allowedNames().empty());
    EXPECT_FALSE(model->hasActiveSession());
    EXPECT_EQ(model->inputSummaryText(), "");
    // The empty state was checked before any worker job ran. Running the leftover jobs now must
    // not bring back an error, a log line or the scanning state.
    runScan();
    runScan();
    EXPECT_EQ(model->scanError(), std::nullopt);
    EXPECT_TRUE(model->liveLogLines().empty());
    EXPECT_FALSE(model->isScanning());
    for (const auto& call : previews->calls()) {
        EXPECT_FALSE(fs::exists(call.folder));
    }
}

// Clearing the queue leaves nothing of the last scan or run on the screen: after a run (its log,
// plan states and summary) and after a failed scan (its error).
TEST_F(BatchViewModelTest, ClearingTheQueueResetsTheLogThePlanStatesTheErrorAndTheSummary) {
    const auto plan = samplePlan("A");
    // The fake coordinator replays these events when the run starts, which gives the model a log,
    // plan states and a summary to clear.
    coordinator->events = {Events::started(plan.id, 1), Events::succeeded(plan.id, 1),
                           Events::completed(0, std::vector{plan.id})};
    scanTo(previewOf({plan}));
    model->startInstall();
    fakes.workers.runAll("install");
    fakes.mainThread.runAll();
    // These have to hold first, otherwise finding everything empty after the clear would prove
    // nothing.
    ASSERT_TRUE(model->postInstallSummary());
    ASSERT_FALSE(model->liveLogLines().empty());
    ASSERT_FALSE(model->planStates().empty());
    model->clearInputs();
    EXPECT_EQ(model->postInstallSummary(), std::nullopt);
    EXPECT_TRUE(model->liveLogLines().empty());
    EXPECT_TRUE(model->planStates().empty());

    // The second half needs a failed scan, since the successful scan and run above leave no error
    // to clear.
    previews->willAnswer(FakePreviewBuilder::failing("No package or Mac plugin in A.zip", {"x"}));
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    runScan();
    ASSERT_EQ(model->scanError(), "No package or Mac plugin in A.zip");
    model->clearInputs();
    EXPECT_EQ(model->scanError(), std::nullopt);
    EXPECT_TRUE(model->liveLogLines().empty());
}

// Whatever retires a session while inputs stay queued, the next scan may attach the same disk
// image: the retired session's close (its detach) has ended before that scan's first tool run.
enum class Retire { rescan, formatSwitch, endOfRun, clearAndQueueAgain };
// One way of retiring a session. The test switches on it both to set up the first session and to
// cause the next scan.
struct RetireCase {
    std::string label;
    Retire how;
};
void PrintTo(const RetireCase& c, std::ostream* os) {
    *os << c.label;
}

class RetiredSession : public BatchViewModelTest,
                       public ::testing::WithParamInterface<RetireCase> {};

TEST_P(RetiredSession, IsClosedBeforeTheNextScanStarts) {
    const Retire how = GetParam().how;
    // Here the end of the run retires the session, so the setup goes through a whole run, with no
    // events, instead of stopping at a preview.
    if (how == Retire::endOfRun) {
        coordinator->events = {};
        startRun({samplePlan("A")});
        finishRun();
    } else {
        scanTo(previewOf({samplePlan("A")}));
    }
    const fs::path retired = previews->calls().back().folder;
    // After a run the folder may already be gone. In the other cases it must still exist, or the
    // later check that it has left would pass for nothing.
    ASSERT_TRUE(how == Retire::endOfRun || fs::exists(retired));
    // Stays empty until the second scan runs, so a scan that never happened is not mistaken for a
    // folder that was still there.
    std::optional<bool> retiredLeftWhenScanned;
    // The check is made inside the next scan, because that is the moment by which the old session
    // must be gone. Looking after the scan would miss a close that came too late.
    previews->willAnswer([&](vessik::ArchiveSession&, const FakePreviewBuilder::Log&) {
        retiredLeftWhenScanned = fs::exists(retired);
        return previewOf({samplePlan("B")});
    });
    // Switching a format off and queueing the input again each start the next scan by themselves.
    // The other two cases ask for it with a rescan.
    switch (how) {
    case Retire::rescan:
    case Retire::endOfRun:
        model->rescan();
        break;
    case Retire::formatSwitch:
        model->setFormat(vessik::PlugInFormat::clap, false);
        break;
    case Retire::clearAndQueueAgain:
        model->clearInputs();
        model->addInputs({fileUrl("/in/A.pkg")}, false);
        break;
    }
    runScan();
    ASSERT_TRUE(retiredLeftWhenScanned.has_value()) << "no second scan";
    EXPECT_FALSE(*retiredLeftWhenScanned);
    ASSERT_NE(model->preview(), nullptr);
    EXPECT_EQ(model->preview()->plans.front().label, "B");
}

// The last argument names each test after its label, so labels must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, RetiredSession,
                         ::testing::Values(RetireCase{"Rescan", Retire::rescan},
                                           RetireCase{"FormatSwitch", Retire::formatSwitch},
                                           RetireCase{"EndOfRun", Retire::endOfRun},
                                           RetireCase{"ClearAndQueueAgain",
                                                      Retire::clearAndQueueAgain}),
                         [](const auto& info) { return info.param.label; });

TEST_F(BatchViewModelTest, AViewModelGoneBeforeItsResultIsLeftAloneAndItsSessionClosed) {
    previews->willAnswer(FakePreviewBuilder::returning(previewOf({samplePlan("A")}), {"line"}));
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    // Destroys the model while its scan is still queued. The jobs left behind must work without
    // it.
    model.reset();
    EXPECT_EQ(fakes.workers.runAll("scan"), 2u); // the scan, then the close
    // The log line and the result were still posted to the main thread. Running them here shows
    // that they do not touch the destroyed model.
    EXPECT_GT(fakes.mainThread.runAll(), 0u);
    EXPECT_FALSE(fs::exists(previews->calls().front().folder));
}

// The fields up to noFormats are the setup and the rest are the expected values. The rows fill
// them by position, so a field that is moved or inserted shifts the meaning of every row.
struct DerivedCase {
    std::string label;
    std::vector<Sample> plans;
    bool flagged = false;
    bool skipUpToDate = true;
    bool skipFlagged = false;
    bool noFormats = false;
    std::vector<std::string> installable;
    std::int64_t upToDateSkips = 0;
    std::int64_t uncheckedSkips = 0;
    bool unresolvedFlags = false;
    bool canInstall = false;
};
void PrintTo(const DerivedCase& c, std::ostream* os) {
    *os << c.label;
}

class DerivedValues : public BatchViewModelTest,
                      public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedValues, FollowThePreviewTheFormatsAndTheSkipToggles) {
    const DerivedCase& c = GetParam();
    std::vector<vessik::InstallPlan> plans;
    // Plans are labelled P0, P1 and so on by position, which is how the rows name the ones they
    // expect to be installable.
    for (std::size_t i = 0; i < c.plans.size(); ++i) {
        plans.push_back(samplePlan("P" + std::to_string(i), c.plans[i]));
    }
    std::vector<vessik::FlaggedItem> flagged;
    if (c.flagged) {
        flagged.push_back({.name = "Broken.pkg", .reason = "Unsigned."});
    }
    scanTo(previewOf(plans, flagged));
    if (c.noFormats) {
        for (const auto format : vessik::allPlugInFormats) {
            // Each format switched off starts another scan, and replaced scans use up an answer
            // too, so one is supplied per format. The answer holds the same plans whatever the
            // formats, so an empty installable list has to come from the model's own check.
            previews->willAnswer(FakePreviewBuilder::returning(previewOf(plans, flagged)));
            model->setFormat(format, false);
        }
        // The scan still runs with no format at all.
        runScan();
        EXPECT_TRUE(previews->calls().back().formats.empty());
    }
    // The toggles change no state of their own: the derived values follow at once.
    model->setSkipUpToDate(c.skipUpToDate);
    model->setSkipFlagged(c.skipFlagged);
    EXPECT_EQ(labels(model->installablePlans()), c.installable);
    EXPECT_EQ(model->upToDateSkipCount(), c.upToDateSkips);
    EXPECT_EQ(model->uncheckedFormatSkipCount(), c.uncheckedSkips);
    EXPECT_EQ(model->hasUnresolvedFlags(), c.unresolvedFlags);
    EXPECT_EQ(model->canInstall(), c.canInstall);
}

using S = Sample;
// In "Mixed", P0 is new, P1 up to date and P2 deselected: only P0 is installable, and P1 and P2
// are counted once each under their own reason. With skipping off, P1 becomes installable and its
// count falls to 0. "FlaggedBlocks" still lists P0 as installable, but nothing can be installed
// until the flagged item is skipped. In "NoFormats" the up-to-date count stays at 1 while P0 is
// neither installable nor counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DerivedValues,
    ::testing::Values(
        DerivedCase{"Mixed",
                    {S::newInstall, S::upToDate, S::deselected},
                    false,
                    true,
                    false,
                    false,
                    {"P0"},
                    1,
                    1,
                    false,
                    true},
        DerivedCase{"SkipUpToDateOff",
                    {S::newInstall, S::upToDate, S::deselected},
                    false,
                    false,
                    false,
                    false,
                    {"P0", "P1"},
                    0,
                    1,
                    false,
                    true},
        DerivedCase{
            "OnlyUpToDate", {S::upToDate}, false, true, false, false, {}, 1, 0, false, false},
        DerivedCase{
            "FlaggedBlocks", {S::newInstall}, true, true, false, false, {"P0"}, 0, 0, true, false},
        DerivedCase{"SkipFlaggedEnablesAtOnce",
                    {S::newInstall},
                    true,
                    true,
                    true,
                    false,
                    {"P0"},
                    0,
                    0,
                    false,
                    true},
        DerivedCase{"NoFormats",
                    {S::newInstall, S::upToDate},
                    false,
                    true,
                    false,
                    true,
                    {},
                    1,
                    0,
                    false,
                    false},
        DerivedCase{"EmptyPreview", {}, false, true, false, false, {}, 0, 0, false, false}),
    CaseLabel());

TEST_F(BatchViewModelTest, DerivedValuesWithoutAPreviewAreEmpty) {
    // Flagged items are not being skipped, so the absence of unresolved flags below comes from
    // having no preview.
    model->setSkipFlagged(false);
    EXPECT_TRUE(model->installablePlans().empty());
    EXPECT_EQ(model->upToDateSkipCount(), 0);
    EXPECT_EQ(model->uncheckedFormatSkipCount(), 0);
    EXPECT_FALSE(model->hasUnresolvedFlags());
    EXPECT_FALSE(model->canInstall());
}

TEST_F(BatchViewModelTest, SetFormatRescansOnlyWhenSomethingIsQueued) {
    // The choice is remembered although there is nothing to scan, which is why the first scan
    // further down sees four formats and not five.
    model->setFormat(PlugInFormat::aax, false);
    EXPECT_FALSE(model->enabledFormats().contains(PlugInFormat::aax));
    EXPECT_EQ(fakes.workers.pending("scan"), 0u);
    EXPECT_FALSE(model->isScanning());

    model->addInputs({fileUrl("/in/A.pkg")}, false);
    fakes.workers.runAll("scan");
    // Both changes are made before the worker runs again. The scan for the first change is
    // replaced but still reaches the builder, so three calls are recorded, with 4, 5 and then 4
    // formats.
    model->setFormat(PlugInFormat::aax, true);
    model->setFormat(PlugInFormat::au, false);
    fakes.workers.runAll("scan");
    const auto calls = previews->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].formats.size(), 4u);
    EXPECT_EQ(calls[1].formats.size(), 5u);
    EXPECT_EQ(calls[2].formats, (std::set{PlugInFormat::vst3, PlugInFormat::vst2, PlugInFormat::aax,
                                          PlugInFormat::clap}));
}

TEST_F(BatchViewModelTest, ToggleAllowedNameAddsAndRemovesOneLowerCaseEntryAndRescansEachTime) {
    model->toggleAllowedName("Uninstall Synth");
    EXPECT_EQ(model->allowedNames(), std::set<std::string>{"uninstall synth"});
    EXPECT_EQ(fakes.workers.pending("scan"), 0u); // nothing queued: nothing to scan
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    fakes.workers.runAll("scan");
    // Adds a second name in mixed case. The toggle further down spells it with the cases swapped,
    // É included, and must find and remove this same entry.
    model->toggleAllowedName("UNINSTALL \u00c9cho");
    fakes.workers.runAll("scan");
    model->toggleAllowedName("uninstall \u00e9CHO");
    fakes.workers.runAll("scan");
    EXPECT_EQ(model->allowedNames(), std::set<std::string>{"uninstall synth"});
    const auto calls = previews->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].allowNames,
              (std::set<std::string>{"uninstall synth", "uninstall \u00e9cho"}));
    EXPECT_EQ(calls[2].allowNames, std::set<std::string>{"uninstall synth"});
}

TEST_F(BatchViewModelTest, ChooseInputsReplacesOnlyAnEmptyQueue) {
    // This is what the fake panel returns as the user's choice.
    fakes.panels.openAnswer = {fileUrl("/in/A.pkg")};
    model->toggleAllowedName("Uninstall A");
    model->chooseInputs();
    ASSERT_EQ(fakes.panels.openRequests.size(), 1u);
    const OpenPanelRequest& request = fakes.panels.openRequests[0];
    EXPECT_EQ(request.title, "Choose Plugin Installers or Folders");
    EXPECT_EQ(request.message,
              "Select one or more .pkg, .mpkg, .dmg, .zip, loose plugin bundles, or folders.");
    EXPECT_TRUE(request.canChooseFiles);
    EXPECT_TRUE(request.canChooseDirectories);
    EXPECT_TRUE(request.allowsMultipleSelection);
    // Plugin bundles are directories on disk. With this off, the panel offers a bundle as one item
    // and does not open it as a folder.
    EXPECT_FALSE(request.treatsFilePackagesAsDirectories);
    EXPECT_TRUE(model->allowedNames().empty()); // replaced: the queue was empty

    // Allowed while A.pkg is queued. The name surviving the next choice shows that the new input
    // was added to the queue and did not replace it.
    model->toggleAllowedName("Uninstall B");
    fakes.panels.openAnswer = {fileUrl("/in/B.pkg")};
    model->chooseInputs();
    EXPECT_EQ(paths(model->selectedInputURLs()),
              (std::vector<std::string>{"/in/A.pkg", "/in/B.pkg"}));
    EXPECT_EQ(model->allowedNames(), std::set<std::string>{"uninstall b"});

    // Empties the worker's queue first, so that a scan found pending after the cancelled panel
    // could only have come from that panel.
    fakes.workers.runAll("scan");
    announced.clear();
    fakes.panels.openAnswer.clear(); // cancelled
    model->chooseInputs();
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(fakes.workers.pending("scan"), 0u);
}

// Quitting closes the current session here and now, and waits for a scan still running, whose
// end removes what it made after the close.
TEST_F(BatchViewModelTest, CloseSessionAtQuitClosesNowAndWaitsForTheRunningScan) {
    fs::path late;
    previews->willAnswer([&](vessik::ArchiveSession& session, const FakePreviewBuilder::Log&) {
        // The deadline keeps the test from hanging if the session is never closed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!session.isClosed() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        late = session.makeTemporaryDirectory("late-");
        return previewOf({});
    });
    model->addInputs({fileUrl("/in/A.pkg")}, false);
    // The scan needs its own thread, because closing at quit blocks the test's thread until the
    // scan has ended.
    std::thread scan([&] { fakes.workers.runNext("scan"); });
    // Waits until the scan has reached the builder. Without this the close could come before the
    // scan starts, and nothing would be running to wait for.
    while (previews->calls().empty()) {
        std::this_thread::yield();
    }
    model->closeSessionAtQuit();
    EXPECT_FALSE(model->hasActiveSession());
    EXPECT_FALSE(fs::exists(previews->calls().front().folder));
    // The scan thread has not been joined yet, so a path being set here shows that the close
    // returned only after the scan had made its late folder.
    EXPECT_FALSE(late.empty());
    EXPECT_FALSE(fs::exists(late));
    scan.join();
    EXPECT_EQ(fakes.workers.pending("scan"), 0u); // closed on the spot, not handed over
}

TEST_F(BatchViewModelTest, CloseSessionAtQuitAfterAPreviewRemovesItsFolders) {
    scanTo(previewOf({samplePlan("A")}));
    // No scan is running, so a wait of zero is enough and the folders are removed within the call.
    model->closeSessionAtQuit(std::chrono::milliseconds(0));
    EXPECT_FALSE(fs::exists(previews->calls().front().folder));
    // The queue was never cleared. Closing the session is enough by itself to rule out an install.
    EXPECT_FALSE(model->canInstall());
}

} // namespace
} // namespace bramlet::test
