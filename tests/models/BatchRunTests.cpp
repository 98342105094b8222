// The batch view model's install run: its start, the runner's events and the stop request.
#include "tests/models/BatchViewModelFixture.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/app/PublishedForTests.hpp"

namespace bramlet::test {
namespace {

using State = PlanExecutionState;
using Kind = vessik::RunnerEvent::Kind;
using namespace Events;

// startRun() numbers its plans from planID(1), so P and Q are the first and second plan of a run
// started through it.
const vessik::Uuid P = planID(1);
const vessik::Uuid Q = planID(2);
// An identifier far above those startRun() hands out in these tests, so it belongs to no plan of a
// run.
const vessik::Uuid foreign = planID(99);

// Declared ahead because the two types need each other: the case's function takes the fixture, and
// the fixture takes the case as its parameter.
class StartInstallGuards;
struct GuardCase {
    std::string label;
    // Brings the view model into a state in which startInstall() has to refuse.
    std::function<void(StartInstallGuards&, BatchInstallerViewModel&)> arrange;
};
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.label;
}

// The arrange functions are lambdas outside the class and cannot reach the protected members of
// BatchViewModelTest, so the public members here pass them on.
class StartInstallGuards : public BatchViewModelTest,
                           public ::testing::WithParamInterface<GuardCase> {
public:
    void scanToPublic(vessik::BatchPreview preview) { scanTo(std::move(preview)); }
    FakeServices& services() { return fakes; }
    FakePreviewBuilder& previewBuilder() { return *previews; }
};

TEST_P(StartInstallGuards, RefuseARunAndChangeNothing) {
    GetParam().arrange(*this, *model);
    // Compared with the count before the call rather than with zero, because the AlreadyInstalling
    // case leaves its own job waiting.
    const std::size_t runsBefore = fakes.workers.pending("install");
    // Drops what the arranging announced, so whatever is recorded from here on comes from
    // startInstall().
    announced.clear();
    model->startInstall();
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(fakes.workers.pending("install"), runsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartInstallGuards,
    ::testing::Values(
        GuardCase{"NothingQueued", [](auto&, auto&) {}},
        GuardCase{"Scanning",
                  [](auto&, auto& model) { model.addInputs({fileUrl("/in/A.pkg")}, false); }},
        GuardCase{"ScanFailed",
                  [](auto& test, auto& model) {
                      test.previewBuilder().willAnswer(FakePreviewBuilder::failing("No."));
                      model.addInputs({fileUrl("/in/A.pkg")}, false);
                      // The failed scan reaches the view model through the main queue, so both
                      // queues are run; otherwise this case would be the Scanning one again.
                      test.services().workers.runAll("scan");
                      test.services().mainThread.runAll();
                  }},
        GuardCase{"OnlyUpToDatePlans",
                  [](auto& test, auto&) {
                      test.scanToPublic(previewOf({samplePlan("A", Sample::upToDate)}));
                  }},
        GuardCase{"NoFormats",
                  [](auto& test, auto& model) {
                      test.scanToPublic(previewOf({samplePlan("A")}));
                      // The formats are emptied after a scan that found an installable plan, so
                      // the lack of formats is what stops the run.
                      PublishedForTests::set(model.enabledFormats, {});
                  }},
        GuardCase{"UnresolvedFlags",
                  [](auto& test, auto&) {
                      // Plan A could be installed by itself; the flagged item is what holds the
                      // run back.
                      test.scanToPublic(previewOf({samplePlan("A")}, {{.name = "X.pkg"}}));
                  }},
        GuardCase{"AlreadyInstalling",
                  [](auto& test, auto& model) {
                      test.scanToPublic(previewOf({samplePlan("A")}));
                      model.startInstall();
                  }},
        GuardCase{"AfterARun",
                  [](auto& test, auto& model) {
                      // Both queues are run to their end, so the refusal comes from the finished
                      // run and not from one still going. A rescan is what makes the next start
                      // possible, as the new-run test below shows.
                      test.scanToPublic(previewOf({samplePlan("A")}));
                      model.startInstall();
                      test.services().workers.runAll("install");
                      test.services().mainThread.runAll();
                  }}),
    CaseLabel());

TEST_F(BatchViewModelTest, StartInstallHandsTheInstallablePlansOverAndMarksTheRest) {
    coordinator->events = {};
    // startRun() gives these plans the identifiers 1 to 4 in this order, so the installable ones,
    // A and D, are 1 and 4.
    startRun({samplePlan("A"), samplePlan("B", Sample::upToDate),
              samplePlan("C", Sample::deselected), samplePlan("D")});
    // Called while the run is already on, and accepted all the same, unlike the input operations
    // tested further down.
    model->requestInstallConfirmation();
    EXPECT_TRUE(model->isInstalling());
    EXPECT_FALSE(model->stopRequested());
    EXPECT_TRUE(model->showLogDrawer());
    EXPECT_TRUE(model->showInstallConfirmation()); // the sheet's own business
    EXPECT_EQ(model->currentInstallIndex(), 0);
    EXPECT_EQ(model->totalInstallCount(), 2);
    // The map covers the plans left out of the run as well. The deselected plan C gets the same
    // state as the up-to-date plan B.
    EXPECT_EQ(model->planStates(), (std::map<vessik::Uuid, State>{
                                       {planID(1), State::pending()},
                                       {planID(2), State::skippedUpToDate()},
                                       {planID(3), State::skippedUpToDate()},
                                       {planID(4), State::pending()},
                                   }));
    // The fixture's runLog() looks for the second line word for word, count included. If the
    // wording changes here but not there, runLog() finds no start and returns an empty list.
    EXPECT_EQ(model->liveLogLines(),
              (std::vector<std::string>{
                  "", "=== Starting Privileged Batch Installation (2 package(s)) ==="}));
    EXPECT_FALSE(model->canInstall());
    EXPECT_TRUE(coordinator->runs().empty()); // the run waits on its own worker

    // The whole batch is one job on the worker, not one for each plan.
    ASSERT_EQ(fakes.workers.runAll("install"), 1u);
    const auto runs = coordinator->runs();
    ASSERT_EQ(runs.size(), 1u);
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(runs[0].plans.size(), 2u);
    EXPECT_EQ(runs[0].plans[0].id, planID(1));
    EXPECT_EQ(runs[0].plans[1].id, planID(4));
    // 1800 seconds, that is 30 minutes.
    EXPECT_EQ(runs[0].timeoutSeconds, 1800);
}

// A run ends with its stop request and its progress as they were; the next run starts afresh.
TEST_F(BatchViewModelTest, ANewRunStartsWithTheStopRequestClearedAndTheIndexAtZero) {
    // The index 2 is taken from the event as it stands, although only one plan is queued. It has
    // to differ from 0, or the reset checked at the end would show nothing.
    coordinator->events = {started(P, 2), succeeded(P, 1), completed(1, std::vector{P})};
    startRun({samplePlan("A")});
    model->requestStop();
    finishRun();
    // These two leftovers are the precondition of the test: the checks after the second start mean
    // something only if the first run really left them behind.
    ASSERT_TRUE(model->stopRequested());
    ASSERT_EQ(model->currentInstallIndex(), 2);

    // A finished run blocks the next start until there is a new scan. rescan() just queues that
    // scan, so the answer can still be set before runScan() carries it out.
    model->rescan();
    previews->willAnswer(FakePreviewBuilder::returning(previewOf({samplePlan("A")})));
    runScan();
    model->startInstall();
    ASSERT_TRUE(model->isInstalling());
    EXPECT_FALSE(model->stopRequested());
    EXPECT_EQ(model->currentInstallIndex(), 0);
}

TEST_F(BatchViewModelTest, StartInstallAnnouncesOnlyWhatChanges) {
    scanTo(previewOf({samplePlan("A")}));
    announced.clear();
    model->startInstall();
    // liveLogLines appears twice, once for each of the two opening lines. The stop request and the
    // index already have their starting values, false and 0, and so are not announced.
    EXPECT_EQ(announced,
              (std::vector<std::string>{"isInstalling", "showLogDrawer", "totalInstallCount",
                                        "liveLogLines", "liveLogLines"}));
}

// The events of one run and what the view model must show after them. The defaults describe a run
// in which nothing has happened yet, so a case may leave off trailing fields.
struct EventCase {
    std::string label;
    std::vector<vessik::RunnerEvent> events;
    State stateOfP;
    std::optional<vessik::Uuid> active;
    std::int64_t index = 0;
    // No value means there is no note, which differs from a note that is present but empty.
    std::optional<std::string> heartbeat;
    bool stopRequested = false;
    // The lines expected after the opening ones, as runLog() returns them.
    std::vector<std::string> log;
};
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.label;
}

class RunnerEvents : public BatchViewModelTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(RunnerEvents, ChangeThePlanStatesProgressAndLogByKind) {
    const EventCase& c = GetParam();
    coordinator->events = c.events;
    startRun({samplePlan("P"), samplePlan("Q")});
    // Leaves the last queued item, the end of the run, undelivered, so the state is seen while the
    // run is still on.
    deliverEvents();
    EXPECT_EQ(model->planStates().at(P), c.stateOfP);
    // No event in the table names Q, so it must stay pending whatever happens to P.
    EXPECT_EQ(model->planStates().at(Q), State::pending());
    EXPECT_EQ(model->activePlanID(), c.active);
    EXPECT_EQ(model->currentInstallIndex(), c.index);
    EXPECT_EQ(model->heartbeatNote(), c.heartbeat);
    EXPECT_EQ(model->stopRequested(), c.stopRequested);
    EXPECT_EQ(runLog(), c.log);
    // Holds even for the case with a batchCompleted event: that event does not end the run, the
    // item queued after the events does.
    EXPECT_TRUE(model->isInstalling());
}

// Defined below foreign on purpose, since objects at namespace scope in one file are initialised
// from top to bottom.
const std::string ignored = "Ignored an event for an unknown plan: " + foreign.toString();

// A success needs a count of zero or more and something to show for it: 2 gives succeeded(2,
// false), 0 with a finding gives succeeded(0, true), but -1 leaves the plan installing even with a
// finding. The first success stands, so a later count of 5 does not replace 2. The active plan
// remains P after it succeeds or fails. A start, a failure or a heartbeat without a message clears
// the note. The five foreign events together leave a single log line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerEvents,
    ::testing::Values(
        EventCase{"StartedThenNoted",
                  {of(Kind::batchStarted, std::nullopt, "Batch started"), started(P, 1),
                   of(Kind::heartbeat, P, "Still installing P")},
                  State::installing(),
                  P,
                  1,
                  "Still installing P",
                  false,
                  {"Batch started", "[1] start", "Still installing P"}},
        EventCase{"StartClearsTheNote",
                  {of(Kind::heartbeat, std::nullopt, "waiting"), started(P, 1)},
                  State::installing(),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"waiting", "[1] start"}},
        EventCase{"StartWithoutIndexKeepsTheIndex",
                  {of(Kind::planStarted, P)},
                  State::installing(),
                  P,
                  0,
                  std::nullopt,
                  false,
                  {}},
        EventCase{"VerifiedTwo",
                  {started(P, 1), succeeded(P, 2)},
                  State::succeeded(2, false),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start"}},
        EventCase{"VerifiedTwoOneUnconfirmed",
                  {started(P, 1), succeeded(P, 2, {unconfirmedFinding("P")})},
                  State::succeeded(2, true),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start"}},
        EventCase{"VerifiedNoneOneUnconfirmed",
                  {started(P, 1), succeeded(P, 0, {unconfirmedFinding("P")})},
                  State::succeeded(0, true),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start"}},
        // A success that proves nothing is not one: the plan stays installing and the note
        // stays as it was.
        EventCase{"VerifiedNoneNoFinding",
                  {started(P, 1), of(Kind::heartbeat, P, "h"), succeeded(P, 0)},
                  State::installing(),
                  P,
                  1,
                  "h",
                  false,
                  {"[1] start", "h"}},
        EventCase{"NegativeCount",
                  {started(P, 1), succeeded(P, -1, {unconfirmedFinding("P")})},
                  State::installing(),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start"}},
        EventCase{"MissingCount",
                  {started(P, 1), succeeded(P, std::nullopt)},
                  State::installing(),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start"}},
        EventCase{"SecondSuccessIgnored",
                  {started(P, 1), succeeded(P, 2), succeeded(P, 5, {unconfirmedFinding("P")})},
                  State::succeeded(2, false),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start"}},
        EventCase{"FailedWithoutMessage",
                  {started(P, 1), of(Kind::heartbeat, P, "h"), of(Kind::planFailed, P)},
                  State::failed("Installation failed."),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start", "h"}},
        EventCase{"FailedWithMessage",
                  {started(P, 1), of(Kind::planFailed, P, "    P broke. Nothing was replaced.")},
                  State::failed("    P broke. Nothing was replaced."),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start", "    P broke. Nothing was replaced."}},
        EventCase{"HeartbeatWithoutMessageClears",
                  {of(Kind::heartbeat, P, "h"), of(Kind::heartbeat, P)},
                  State::pending(),
                  std::nullopt,
                  0,
                  std::nullopt,
                  false,
                  {"h"}},
        EventCase{"EmptyHeartbeatIsKeptButNotLogged",
                  {of(Kind::heartbeat, P, "")},
                  State::pending(),
                  std::nullopt,
                  0,
                  "",
                  false,
                  {}},
        EventCase{"EmptyMessagesAreNotLogged",
                  {of(Kind::log, std::nullopt, ""), of(Kind::log, P, "    copying"),
                   of(Kind::batchStarted, std::nullopt, "")},
                  State::pending(),
                  std::nullopt,
                  0,
                  std::nullopt,
                  false,
                  {"    copying"}},
        EventCase{"UnaskedStopAcknowledged",
                  {started(P, 1), of(Kind::stopAcknowledged, P, "Stopping after P")},
                  State::installing(),
                  P,
                  1,
                  "Stopping after P",
                  true,
                  {"[1] start", "Stopping after P"}},
        // Events about a plan the run never handed over change nothing and are noted once.
        EventCase{"ForeignPlan",
                  {started(P, 1), started(foreign, 2), of(Kind::heartbeat, foreign, "x"),
                   succeeded(foreign, 3), of(Kind::planFailed, foreign, "y"),
                   of(Kind::log, foreign, "z")},
                  State::installing(),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start", ignored}},
        EventCase{"EventsAfterTheEndStillCount",
                  {started(P, 1), completed(1, std::vector<vessik::Uuid>{}, "done"),
                   succeeded(P, 1), of(Kind::log, std::nullopt, "late")},
                  State::succeeded(1, false),
                  P,
                  1,
                  std::nullopt,
                  false,
                  {"[1] start", "done", "late"}}),
    CaseLabel());

TEST_F(BatchViewModelTest, EventsAreHandledInOrderOnTheMainThreadOnly) {
    // Each message is its own number, so any event lost or out of order shows up when the log is
    // compared by index.
    for (int i = 0; i < 200; ++i) {
        coordinator->events.push_back(of(Kind::log, std::nullopt, std::to_string(i)));
    }
    coordinator->events.push_back(completed(0, std::vector<vessik::Uuid>{}));
    startRun({samplePlan("P")});
    fakes.workers.runAll("install");
    EXPECT_EQ(runLog().size(), 0u);              // queued, not yet applied
    // 200 log events and the completion make 201, and the end of the run is one more.
    EXPECT_EQ(fakes.mainThread.pending(), 202u); // every event, then the end
    fakes.mainThread.runAll();
    const auto log = runLog();
    // A lower bound, so lines added at the end of the run would not matter; it also keeps the loop
    // from reading past the log.
    ASSERT_GE(log.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(log[i], std::to_string(i));
    }
    EXPECT_FALSE(model->isInstalling());
}

TEST_F(BatchViewModelTest, RequestStopWritesTheRequestOnceAndOnlyDuringARun) {
    // Without a run the request is dropped: nothing reaches the coordinator and the flag stays
    // false.
    model->requestStop();
    EXPECT_EQ(coordinator->stopRequests, 0);
    EXPECT_FALSE(model->stopRequested());

    startRun({samplePlan("P")});
    // The install job is still waiting on its worker here, so a stop can be requested before the
    // first event arrives.
    model->requestStop();
    model->requestStop();
    EXPECT_EQ(coordinator->stopRequests, 1);
    EXPECT_TRUE(model->stopRequested());
    EXPECT_EQ(runLog(),
              std::vector<std::string>{
                  "Stop requested \u2014 waiting for current package to finish safely\u2026"});
    finishRun();
    // The run is over, so the count stays at 1 although the flag from the earlier request is still
    // set, as the new-run test shows.
    model->requestStop();
    EXPECT_EQ(coordinator->stopRequests, 1);
}

TEST_F(BatchViewModelTest, EveryInputOperationWaitsWhileARunIsOn) {
    startRun({samplePlan("P")});
    // With an answer ready, an opened panel would return a file, so the empty list of requests
    // below shows that chooseInputs() stopped before asking.
    fakes.panels.openAnswer = {fileUrl("/in/B.pkg")};
    announced.clear();
    // Called with both values of its flag, since neither may get through during a run.
    model->addInputs({fileUrl("/in/B.pkg")}, false);
    model->addInputs({fileUrl("/in/B.pkg")}, true);
    model->chooseInputs();
    model->clearInputs();
    model->toggleAllowedName("Uninstall P");
    model->setFormat(vessik::PlugInFormat::au, false);
    model->rescan();
    model->startInstall();
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(fakes.panels.openRequests.empty());
    EXPECT_EQ(fakes.workers.pending("scan"), 0u);
    // The one job is the run from startRun(); a second would mean that startInstall() had queued
    // another.
    EXPECT_EQ(fakes.workers.pending("install"), 1u);
}

TEST_F(BatchViewModelTest, AViewModelGoneDuringARunIsLeftAlone) {
    coordinator->events = {started(P, 1), succeeded(P, 1)};
    startRun({samplePlan("P")});
    // Destroyed after the run is queued but before its worker starts, so everything the run
    // reports arrives with no view model left.
    model.reset();
    fakes.workers.runAll("install");
    // The two events and the end are still posted and executed, and must do nothing to the
    // destroyed object.
    EXPECT_EQ(fakes.mainThread.runAll(), 3u);
    // The run itself still reaches the coordinator: losing the view model does not cancel a queued
    // install.
    EXPECT_EQ(coordinator->runs().size(), 1u);
}

} // namespace
} // namespace bramlet::test
