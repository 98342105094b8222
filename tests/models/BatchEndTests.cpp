// The end of an install run: its judgement, its closing lines and summary, and the report.
#include "Vessik/batch/BatchReport.hpp"

#include "tests/models/BatchViewModelFixture.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ScopedTimeZone.hpp"
#include "tests/support/StandinTesting.hpp"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;
using namespace Events;
using vessik::PlugInFormat;

// IDs go by a plan's position in the run, not by its label: A is whichever plan startRun() was
// given first. A test that passes B first therefore uses planID(1) for it.
const vessik::Uuid A = planID(1);
const vessik::Uuid B = planID(2);
const vessik::Uuid C = planID(3);
const std::vector<vessik::Uuid> all = {A, B, C};

// The closing event is absent, has no plan list, or lists the plans in an order other than the
// run's.
const std::string missing = "Missing or inconsistent installation results. Rescan before retrying.";
// Used when the exit status is not zero or fewer plans were confirmed than planned, though the
// closing event itself reports success.
const std::string exitedEarly =
    "The helper exited before confirming all installations. Rescan before retrying.";
// A confirmation with zero verified versions leads here.
const std::string invalid = "Invalid or duplicate verification results. Rescan before retrying.";
const std::string canceled = "Administrator prompt canceled. Nothing in /Library was changed.";

// Each of the three plans started and confirmed with one verified version, in order.
std::vector<vessik::RunnerEvent> confirmAll() {
    std::vector<vessik::RunnerEvent> events;
    for (std::size_t i = 0; i < all.size(); ++i) {
        events.push_back(started(all[i], static_cast<std::int64_t>(i) + 1));
        events.push_back(succeeded(all[i], 1));
    }
    return events;
}

// Takes the first list by value and appends to it, so a case can write its script as confirmAll()
// plus the closing event.
std::vector<vessik::RunnerEvent> operator+(std::vector<vessik::RunnerEvent> events,
                                           const std::vector<vessik::RunnerEvent>& more) {
    events.insert(events.end(), more.begin(), more.end());
    return events;
}

// One scripted run: what the runner sends, how it ends, and the judgement expected from the model.
// The defaults describe a runner that exits with zero and a run that confirms nothing.
struct FinishCase {
    std::string label;
    std::vector<vessik::RunnerEvent> events;
    std::int32_t status = 0;
    std::optional<std::string> failure; // runBatch throws this instead
    // A stop is asked for after the start and before the run is finished.
    bool stopFirst = false;
    std::optional<std::string> message;
    // Expected number of confirmed plans, counted even when the run ends in an error.
    std::int64_t completed = 0;
    bool stoppedEarly = false;
};
void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << c.label;
}

// Combines the view model fixture with the case parameter; TestWithParam would bring in a second
// testing::Test base.
class FinishInstall : public BatchViewModelTest,
                      public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishInstall, JudgesTheRunByTheFirstRuleThatApplies) {
    const FinishCase& c = GetParam();
    coordinator->events = c.events;
    coordinator->status = c.status;
    coordinator->failure = c.failure;
    int hookCalls = 0;
    model->onInstallDidFinish = [&] { ++hookCalls; };
    startRun({samplePlan("A"), samplePlan("B"), samplePlan("C")});
    // Remembered now, so that its removal can be checked once the session is gone.
    const fs::path folder = previews->calls().back().folder;
    if (c.stopFirst) {
        model->requestStop();
    }
    finishRun();

    ASSERT_TRUE(model->postInstallSummary());
    const vessik::PostInstallSummary& summary = *model->postInstallSummary();
    EXPECT_EQ(summary.errorMessage, c.message);
    EXPECT_EQ(summary.completedCount, c.completed);
    EXPECT_EQ(summary.totalPlanned, 3);
    // A confirmation in these cases that counts carries one verified version, so both counts
    // agree; the one with zero versions is rejected and adds to neither.
    EXPECT_EQ(summary.verifiedVersionCount, c.completed);
    EXPECT_EQ(summary.stoppedEarly, c.stoppedEarly);
    const auto& log = model->liveLogLines();
    const auto incomplete = std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with("Incomplete \u2014 ");
    });
    EXPECT_EQ(incomplete, c.message ? 1 : 0);
    if (c.message) {
        EXPECT_NE(std::find(log.begin(), log.end(), "Incomplete \u2014 " + *c.message), log.end());
    }
    // The hook follows completed plans and not success: a run that confirmed one plan and then
    // failed still calls it, while a dismissed prompt does not.
    EXPECT_EQ(hookCalls, c.completed > 0 ? 1 : 0);

    // Whatever the outcome: the run is over and its session is closed on the scan worker.
    EXPECT_FALSE(model->isInstalling());
    EXPECT_EQ(model->activePlanID(), std::nullopt);
    EXPECT_EQ(model->heartbeatNote(), std::nullopt);
    EXPECT_FALSE(model->hasActiveSession());
    EXPECT_FALSE(model->canInstall());
    EXPECT_NE(model->preview(), nullptr);
    // Closing the session queues the deletion, so the folder outlives the run until the scan
    // worker has run its single task.
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_EQ(fakes.workers.runAll("scan"), 1u);
    EXPECT_FALSE(fs::exists(folder));
}

// The cases fix an order among the rules. A thrown failure gives the message whatever arrived
// before it. A failed plan's own text beats the closing event's, and a stop that leaves plans
// unconfirmed hides a closing exit code of 1. The closing exit code is looked at before the
// process status: FinalExitOneWithoutMessage has 1 for both and gets the text about confirmation,
// while StatusOne, with a closing 0, gets exitedEarly. SecondConfirmedBeforeFirst lists what was
// confirmed faithfully, B, A, C, but the run order is A, B, C, so it ends as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishInstall,
    ::testing::Values(
        FinishCase{"AllConfirmed", confirmAll() + std::vector{completed(0, all)}, 0, std::nullopt,
                   false, std::nullopt, 3, false},
        FinishCase{"StatusOne", confirmAll() + std::vector{completed(0, all)}, 1, std::nullopt,
                   false, exitedEarly, 3, false},
        FinishCase{"FinalExitOneWithoutMessage", confirmAll() + std::vector{completed(1, all)}, 1,
                   std::nullopt, false, "The helper did not confirm a successful installation.", 3,
                   false},
        FinishCase{"FinalEventWithoutExitCode",
                   confirmAll() + std::vector{completed(std::nullopt, all, "Runner gave up.")}, 0,
                   std::nullopt, false, "Runner gave up.", 3, false},
        FinishCase{"NoFinalEvent", confirmAll(), 0, std::nullopt, false, missing, 3, false},
        FinishCase{"FinalListWithoutPlans", confirmAll() + std::vector{completed(0, std::nullopt)},
                   0, std::nullopt, false, missing, 3, false},
        FinishCase{"FinalListInAnotherOrder",
                   confirmAll() + std::vector{completed(0, std::vector{B, A, C})}, 0, std::nullopt,
                   false, missing, 3, false},
        FinishCase{"SecondConfirmedBeforeFirst",
                   {started(B, 2), succeeded(B, 1), started(A, 1), succeeded(A, 1), started(C, 3),
                    succeeded(C, 1), completed(0, std::vector{B, A, C})},
                   0,
                   std::nullopt,
                   false,
                   missing,
                   3,
                   false},
        FinishCase{"PlanFailureWins",
                   {started(A, 1), succeeded(A, 1), started(B, 2),
                    of(Kind::planFailed, B, "    B broke. Nothing was replaced."),
                    completed(1, std::vector{A}, "Batch ended after a failure.")},
                   1,
                   std::nullopt,
                   false,
                   "    B broke. Nothing was replaced.",
                   1,
                   false},
        FinishCase{"InvalidVerification",
                   {started(A, 1), succeeded(A, 0), started(B, 2), succeeded(B, 1),
                    completed(0, std::vector{B})},
                   0,
                   std::nullopt,
                   false,
                   invalid,
                   1,
                   false},
        FinishCase{"FewerConfirmedWithStatusZero",
                   {started(A, 1), succeeded(A, 1), completed(0, std::vector{A})},
                   0,
                   std::nullopt,
                   false,
                   exitedEarly,
                   1,
                   false},
        FinishCase{"StopAfterFirst",
                   {started(A, 1), succeeded(A, 1), completed(1, std::vector{A}, "Stopped.")},
                   1,
                   std::nullopt,
                   true,
                   std::nullopt,
                   1,
                   true},
        FinishCase{
            "StopDuringStaging",
            {of(Kind::log, std::nullopt, "Preparing installers\u2026"),
             completed(1, std::vector<vessik::Uuid>{}, "Stopped before anything was installed.")},
            1,
            std::nullopt,
            true,
            std::nullopt,
            0,
            true},
        FinishCase{"StopFoundByTheRunner",
                   {started(A, 1), of(Kind::stopAcknowledged, A, "Stop requested."),
                    succeeded(A, 1), completed(1, std::vector{A})},
                   1,
                   std::nullopt,
                   false,
                   std::nullopt,
                   1,
                   true},
        // A stop asked for after the last confirmation stops nothing: the exit still counts.
        FinishCase{"StopAfterAllConfirmedWithAFailingEnd",
                   confirmAll() + std::vector{completed(1, all, "Runner failed at the end.")}, 1,
                   std::nullopt, true, "Runner failed at the end.", 3, false},
        FinishCase{"StopAfterAllConfirmedWithStatusOne",
                   confirmAll() + std::vector{completed(0, all)}, 1, std::nullopt, true,
                   exitedEarly, 3, false},
        FinishCase{"StopAfterAllConfirmedCleanly", confirmAll() + std::vector{completed(0, all)}, 0,
                   std::nullopt, true, std::nullopt, 3, false},
        FinishCase{"PromptDismissed",
                   {of(Kind::log, std::nullopt, "Preparing installers\u2026")},
                   0,
                   canceled,
                   false,
                   canceled,
                   0,
                   false},
        // A failure ignores the rules: what did arrive still counts.
        FinishCase{"FailureAfterAConfirmation",
                   {started(A, 1), succeeded(A, 1)},
                   0,
                   "Administrator approval failed.",
                   false,
                   "Administrator approval failed.",
                   1,
                   false}),
    CaseLabel());

TEST_F(BatchViewModelTest, TheEndListsFindingsThenTheAUNoteThenTheRestartsInRunOrder) {
    // A: a package that asks for a restart but never starts. B: asks for one only through its
    // event. C: asks for one itself, starts and fails. D and E: copied AU bundles. F: a package
    // that installs an AU (no note for it).
    auto a = samplePlan("A");
    a.requiresRestart = true;
    auto b = samplePlan("B");
    // Both findings point to paths that do not exist, and both are expected to be outstanding
    // after the run: one skipped, one left for review.
    b.findings = {{.kind = vessik::Finding::Kind::skipped,
                   .packageLabel = "B",
                   .format = vessik::PlugInFormat::vst3,
                   .path = "/nowhere/B Extra.vst3",
                   .targetVersion = "2.0",
                   .reason = "its format is unchecked",
                   .step = "Check VST3 to install it."},
                  {.kind = vessik::Finding::Kind::review,
                   .packageLabel = "B",
                   .format = vessik::PlugInFormat::vst2,
                   .path = "/nowhere/B Extra.vst",
                   .targetVersion = "2.0",
                   .reason = "the installer may not install it",
                   .step = "Inspect manually."}};
    auto c = samplePlan("C");
    c.requiresRestart = true;
    // With drag the bundle is copied, without it a package installs it; the AU format is the same
    // in both, so the note depends on how it got there.
    auto au = [](const std::string& label, bool drag) {
        auto plan = samplePlan(label);
        plan.isDragInstall = drag;
        plan.bundles.front().format = vessik::PlugInFormat::au;
        return plan;
    };
    // Positions give the IDs: B is 1, C is 2, D to F are 3 to 5 and A is 6.
    const std::vector plans = {b, c, au("D", true), au("E", true), au("F", false), a};
    // C starts after the others although it is second in the run, and A gets no event at all. The
    // closing list holds the confirmed plans 1, 3, 4 and 5 and leaves out the failed one.
    coordinator->events = {started(planID(1), 1),
                           succeeded(planID(1), 1, {unconfirmedFinding("B")}, true),
                           started(planID(3), 3),
                           succeeded(planID(3), 1),
                           started(planID(4), 4),
                           succeeded(planID(4), 1),
                           started(planID(5), 5),
                           succeeded(planID(5), 1),
                           started(planID(2), 2),
                           of(Kind::planFailed, planID(2), "C broke."),
                           completed(1, std::vector{planID(1), planID(3), planID(4), planID(5)})};
    startRun(plans);
    finishRun();

    ASSERT_TRUE(model->postInstallSummary());
    const vessik::PostInstallSummary& summary = *model->postInstallSummary();
    ASSERT_EQ(summary.outstandingFindings.size(), 2u);
    EXPECT_EQ(summary.unconfirmedFindings, std::vector{unconfirmedFinding("B")});
    // B is listed for the flag on its confirmation, C for its plan's own flag although it failed.
    // A asks for a restart too but did not start, so nothing of it needs one.
    EXPECT_EQ(summary.restartPackages, (std::vector<std::string>{"B", "C"}));
    EXPECT_TRUE(summary.copiedAnyAU);
    EXPECT_EQ(summary.errorMessage, "C broke.");
    EXPECT_EQ(summary.completedCount, 4);
    EXPECT_EQ(summary.totalPlanned, 6);

    // Uses the engine for the wording, so this test fixes the indent and the order and not the
    // text itself.
    const auto line = [](const vessik::Finding& finding) {
        return "  " + vessik::BatchEngine::findingLine(finding, false);
    };
    // The error comes first, then the findings under one heading with the plan's own before the
    // runner's, then the AU note and last the restart line. D and E are both copied AUs, yet the
    // note appears once.
    const std::vector<std::string> expectedEnd = {
        "Incomplete \u2014 C broke.",
        "Updates skipped or unconfirmed after installation",
        line(summary.outstandingFindings[0]),
        line(summary.outstandingFindings[1]),
        line(unconfirmedFinding("B")),
        "Note: If a copied AU does not show up, rescan plugins in your DAW or restart your Mac.",
        "Restart your Mac to finish \u2014 B, C",
    };
    const auto& log = model->liveLogLines();
    ASSERT_GE(log.size(), expectedEnd.size());
    EXPECT_EQ(
        std::vector<std::string>(log.end() - static_cast<long>(expectedEnd.size()), log.end()),
        expectedEnd);
    // The plan states, the stop flag and the progress keep their last values.
    EXPECT_EQ(model->planStates().at(planID(2)), PlanExecutionState::failed("C broke."));
    // A had no event and is still pending after the end; a finished run does not turn it into a
    // failure.
    EXPECT_EQ(model->planStates().at(planID(6)), PlanExecutionState::pending());
    // The index is that of the last start event, which was C's, not the count of finished plans.
    EXPECT_EQ(model->currentInstallIndex(), 2);
    EXPECT_EQ(model->totalInstallCount(), 6);
}

// A confirmation without a plan still brings its findings; a restart flag that says no lists
// nothing.
TEST_F(BatchViewModelTest, FindingsWithoutAPlanAreKeptAndARestartFlagOfNoListsNothing) {
    // The middle confirmation names no plan and no version count. It adds its finding and leaves
    // the closing list A, B valid, so the run ends without an error.
    coordinator->events = {started(A, 1),
                           succeeded(A, 1, {}, false),
                           succeeded(std::nullopt, std::nullopt, {unconfirmedFinding("Shared")}),
                           started(B, 2),
                           succeeded(B, 1, {}, true),
                           completed(0, std::vector{A, B})};
    startRun({samplePlan("A"), samplePlan("B")});
    finishRun();
    ASSERT_TRUE(model->postInstallSummary());
    const vessik::PostInstallSummary& summary = *model->postInstallSummary();
    EXPECT_EQ(summary.errorMessage, std::nullopt);
    EXPECT_EQ(summary.unconfirmedFindings, std::vector{unconfirmedFinding("Shared")});
    EXPECT_EQ(summary.restartPackages, std::vector<std::string>{"B"});
    EXPECT_EQ(runLog().back(), "Restart your Mac to finish \u2014 B");
}

// The note about copied AU bundles: only for a drag-copy whose first bundle is an AU, and only
// when the runner confirmed that plan itself.
struct AUNoteCase {
    // The defaults describe the case that gets the note, a confirmed drag-copy of one AU, so a
    // case states what differs from it.
    std::string label;
    bool dragCopy = true;
    std::vector<PlugInFormat> formats = {PlugInFormat::au}; // its bundles, in order
    bool confirmed = true;
    bool besideAConfirmedPackage = false; // a second plan, installed by its package, confirmed
    bool noted = true;
};
void PrintTo(const AUNoteCase& c, std::ostream* os) {
    *os << c.label;
}

class AUNote : public BatchViewModelTest, public ::testing::WithParamInterface<AUNoteCase> {};

TEST_P(AUNote, FollowsOnlyAConfirmedDragCopyOfAnAU) {
    const AUNoteCase& c = GetParam();
    auto plan = samplePlan("A");
    plan.isDragInstall = c.dragCopy;
    std::vector<vessik::BundleTarget> bundles;
    // Clones the sample's first bundle once per format. plan.bundles is read throughout the loop
    // and so is replaced after it; no formats leaves the plan without bundles.
    for (const auto format : c.formats) {
        bundles.push_back(plan.bundles.front());
        bundles.back().format = format;
    }
    plan.bundles = std::move(bundles);
    std::vector<vessik::InstallPlan> plans = {plan};
    std::vector<vessik::Uuid> confirmed;
    coordinator->events = {started(A, 1)};
    if (c.confirmed) {
        coordinator->events.push_back(succeeded(A, 1));
        confirmed.push_back(A);
    } else {
        coordinator->events.push_back(of(Kind::planFailed, A, "A broke."));
    }
    if (c.besideAConfirmedPackage) {
        plans.push_back(samplePlan("B"));
        coordinator->events.push_back(started(B, 2));
        coordinator->events.push_back(succeeded(B, 1));
        confirmed.push_back(B);
    }
    // The script stays consistent: a failed plan gives exit code 1 and is left out of the closing
    // list, which may then hold B alone or nothing.
    coordinator->events.push_back(completed(c.confirmed ? 0 : 1, confirmed));
    startRun(plans);
    finishRun();
    ASSERT_TRUE(model->postInstallSummary());
    EXPECT_EQ(model->postInstallSummary()->completedCount,
              static_cast<std::int64_t>(confirmed.size()));
    // Judged by the plan itself and not the run: a failed copy beside a confirmed package
    // completes one plan and still gets no note.
    EXPECT_EQ(model->postInstallSummary()->copiedAnyAU, c.noted);
    const auto log = runLog();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Note: If a copied AU does not show up, rescan plugins in your DAW or "
                         "restart your Mac."),
              c.noted ? 1 : 0);
}

// The order of bundles matters: AU then VST3 gets the note, VST3 then AU does not. The two cases
// with a second plan show that a confirmed package neither brings the note for a failed copy nor
// suppresses it for a confirmed one.
INSTANTIATE_TEST_SUITE_P(
    Cases, AUNote,
    ::testing::Values(
        AUNoteCase{"ConfirmedDragCopyOfAnAU"},
        AUNoteCase{"InstalledByAPackage", false, {PlugInFormat::au}, true, false, false},
        AUNoteCase{"DragCopyOfAVST3", true, {PlugInFormat::vst3}, true, false, false},
        AUNoteCase{"DragCopyOfAVST2", true, {PlugInFormat::vst2}, true, false, false},
        AUNoteCase{"DragCopyOfAnAAX", true, {PlugInFormat::aax}, true, false, false},
        AUNoteCase{"DragCopyOfACLAP", true, {PlugInFormat::clap}, true, false, false},
        AUNoteCase{"DragCopyWhoseFirstBundleIsAnAU",
                   true,
                   {PlugInFormat::au, PlugInFormat::vst3},
                   true,
                   false,
                   true},
        AUNoteCase{"DragCopyWithAnAUAfterItsFirstBundle",
                   true,
                   {PlugInFormat::vst3, PlugInFormat::au},
                   true,
                   false,
                   false},
        AUNoteCase{"DragCopyWithoutBundles", true, {}, true, false, false},
        AUNoteCase{"DragCopyThatFailed", true, {PlugInFormat::au}, false, false, false},
        AUNoteCase{"DragCopyThatFailedBesideAConfirmedPackage",
                   true,
                   {PlugInFormat::au},
                   false,
                   true,
                   false},
        AUNoteCase{"ConfirmedDragCopyBesideAConfirmedPackage",
                   true,
                   {PlugInFormat::au},
                   true,
                   true,
                   true}),
    CaseLabel());

TEST_F(BatchViewModelTest, ACleanRunAddsNoClosingLines) {
    // One plan with two verified versions, so the two counts of the summary cannot be mixed up
    // unnoticed.
    coordinator->events = {started(A, 1), succeeded(A, 2), completed(0, std::vector{A})};
    startRun({samplePlan("A")});
    finishRun();
    EXPECT_EQ(runLog(), (std::vector<std::string>{"[1] start"}));
    // Comparing the whole struct also requires the fields not named here to keep their defaults.
    EXPECT_EQ(model->postInstallSummary(),
              (vessik::PostInstallSummary{
                  .completedCount = 1, .totalPlanned = 1, .verifiedVersionCount = 2}));
}

TEST_F(BatchViewModelTest, VerifiedVersionsAddUpWithoutOverflowing) {
    // Two of these add up to 2 * max - 2, beyond the signed range, where plain addition would be
    // undefined behaviour. The sum has to stop at max.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 1;
    coordinator->events = {succeeded(A, huge), succeeded(B, huge), completed(0, std::vector{A, B})};
    startRun({samplePlan("A"), samplePlan("B")});
    finishRun();
    ASSERT_TRUE(model->postInstallSummary());
    EXPECT_EQ(model->postInstallSummary()->verifiedVersionCount,
              std::numeric_limits<std::int64_t>::max());
}

TEST_F(BatchViewModelTest, TheEndIsAppliedOnceAndOnlyDuringARun) {
    // No run is active yet, so neither way of ending may leave a summary or a log line.
    model->finishInstall(0);
    model->finishInstallWithError("x");
    EXPECT_EQ(model->postInstallSummary(), std::nullopt);
    EXPECT_TRUE(model->liveLogLines().empty());
    coordinator->events = {succeeded(A, 1), completed(0, std::vector{A})};
    startRun({samplePlan("A")});
    finishRun();
    const auto lines = model->liveLogLines();
    // A second end with a failing status and a late event arrive after the run is over; either
    // would add a line if it were let through.
    model->finishInstall(1);
    model->handleRunnerEvent(of(Kind::log, std::nullopt, "after the end"));
    EXPECT_EQ(model->liveLogLines(), lines);
}

// After a run the preview and summary stay with no session; each input operation leaves it.
TEST_F(BatchViewModelTest, AfterARunEachInputOperationStartsAfresh) {
    coordinator->events = {started(A, 1), succeeded(A, 1), completed(0, std::vector{A})};
    startRun({samplePlan("A")});
    finishRun();
    ASSERT_TRUE(model->postInstallSummary());
    EXPECT_NE(model->preview(), nullptr);
    EXPECT_FALSE(model->hasActiveSession());
    EXPECT_FALSE(model->canInstall());

    // The old results go as soon as the scan is asked for, before the worker has run.
    model->rescan();
    EXPECT_TRUE(model->isScanning());
    EXPECT_EQ(model->postInstallSummary(), std::nullopt);
    EXPECT_EQ(model->preview(), nullptr);
    EXPECT_TRUE(model->planStates().empty());
    EXPECT_TRUE(model->liveLogLines().empty());
    // The answer is set after rescan() but in time, because the builder is called when runScan()
    // drains the worker.
    previews->willAnswer(FakePreviewBuilder::returning(previewOf({samplePlan("A")})));
    runScan();
    EXPECT_TRUE(model->canInstall()); // installing again needs this new scan

    model->clearInputs();
    EXPECT_EQ(model->preview(), nullptr);
    EXPECT_FALSE(model->hasActiveSession());
    EXPECT_TRUE(model->selectedInputURLs().empty());
}

// Whatever the coordinator throws, the run ends: the screen never stays in its installing state.
TEST(BatchRunEnd, AnythingThrownByTheCoordinatorEndsTheRun) {
    class Throwing final : public BatchRunCoordinator {
    public:
        std::int32_t runBatch(const std::vector<vessik::InstallPlan>&, std::int64_t,
                              const EventCallback&) override {
            // An int is no std::exception, so catching that type alone would let it through; it
            // has no text either, which is why a general message is expected below.
            throw 42;
        }
        void requestStop() override {}
    };
    FakeServices fakes;
    auto previews = std::make_shared<FakePreviewBuilder>();
    previews->willAnswer(FakePreviewBuilder::returning(previewOf({samplePlan("A")})));
    BatchInstallerViewModel model(fakes.services(),
                                  {previews->builder(), std::make_shared<Throwing>()});
    model.addInputs({fileUrl("/in/A.pkg")}, false);
    // Installing needs a finished scan: the worker builds the preview and the main queue hands it
    // to the model. The install takes the same two steps, so the failure reaches the model with
    // the second drain.
    fakes.workers.runAll("scan");
    fakes.mainThread.runAll();
    model.startInstall();
    fakes.workers.runAll("install");
    fakes.mainThread.runAll();
    EXPECT_FALSE(model.isInstalling());
    ASSERT_TRUE(model.postInstallSummary());
    EXPECT_EQ(model.postInstallSummary()->errorMessage, "Installation failed.");
    EXPECT_EQ(model.liveLogLines().back(), "Incomplete \u2014 Installation failed.");
}

// The report, exported through the save panel.
class ExportReport : public BatchViewModelTest {
protected:
    // The proposed file name uses local time, so the zone is fixed to make it the same wherever
    // the test runs.
    ScopedTimeZone zone{"Europe/Berlin"};
    MacRoot mac;
    // Members are initialised in order of declaration, and this initialiser calls mac.home(), so
    // it has to stay below mac.
    fs::path reports = [this] {
        fs::create_directories(mac.home() / "Reports");
        return mac.home() / "Reports";
    }();
};

TEST_F(ExportReport, ProposesADatedNameAndWritesTheReportWhereChosen) {
    // 09:30 on 1 May 2024 in Berlin (summer time, UTC+2).
    fakes.clock.time = std::chrono::system_clock::from_time_t(1714548600);
    scanTo(previewOf({samplePlan("A")}));
    const fs::path destination = reports / "report.txt";
    // The existing file shows that a chosen destination is overwritten in full and not appended
    // to.
    writeFile(destination, "an older report that is replaced");
    fakes.panels.saveAnswer = destination;
    model->exportReport();
    ASSERT_EQ(fakes.panels.saveRequests.size(), 1u);
    const SavePanelRequest& request = fakes.panels.saveRequests[0];
    EXPECT_EQ(request.title, "Export Batch Install Report");
    // The clock value is 07:30 UTC; two hours of summer time make it 0930 in the name.
    EXPECT_EQ(request.proposedName, "Bramlet-Report-2024-05-01-0930.txt");
    EXPECT_EQ(request.allowedExtensions, (std::vector<std::string>{"txt", "log"}));
    EXPECT_EQ(readFile(destination),
              vessik::BatchEngine::reportText(*model->preview(), model->liveLogLines()));
    // A saved report is an ordinary document, not a private temporary file.
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_TRUE(fakes.alerts.shown.empty());
}

TEST_F(ExportReport, WorksDuringARunAndWithoutAPreview) {
    // No scan has been made yet, so the report is built from no preview and an empty log.
    fakes.panels.saveAnswer = reports / "empty.txt";
    model->exportReport();
    EXPECT_EQ(readFile(reports / "empty.txt"), vessik::BatchEngine::reportText(std::nullopt, {}));
    startRun({samplePlan("A")});
    fakes.panels.saveAnswer = reports / "running.txt";
    model->exportReport();
    EXPECT_NE(readFile(reports / "running.txt").find("=== Starting Privileged Batch"),
              std::string::npos);
}

TEST_F(ExportReport, CancellingWritesNothing) {
    // No saveAnswer is set, so the panel returns no destination, as it does when cancelled.
    model->exportReport();
    EXPECT_EQ(fakes.panels.saveRequests.size(), 1u);
    EXPECT_TRUE(fs::is_empty(reports));
    EXPECT_TRUE(fakes.alerts.shown.empty());
}

TEST_F(ExportReport, AReportThatCannotBeWrittenIsShownWithItsReason) {
    // The parent folder does not exist, so the file cannot be created; the last check makes sure
    // the export did not create the folder to get round it.
    fakes.panels.saveAnswer = reports / "missing folder" / "report.txt";
    model->exportReport();
    ASSERT_EQ(fakes.alerts.shown.size(), 1u);
    const Alert& alert = fakes.alerts.shown[0];
    EXPECT_EQ(alert.message, "The report could not be saved.");
    EXPECT_FALSE(alert.informativeText.empty());
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(fs::exists(reports / "missing folder"));
}

} // namespace
} // namespace bramlet::test
