// The install batch as a black box: the events of a run, its stop between plans and its end.
#include "tests/support/RunnerHarness.hpp"
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;

vessik::InstallPlan unreadablePlan(std::string label) {
    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.label = std::move(label);
    plan.packagePath = "/nonexistent/" + plan.label + ".pkg";
    plan.fingerprintHex = std::string(64, '0');
    return plan;
}

TEST(RunnerBatch, ZeroPlansCompleteEvenWithAStopRequest) {
    RunnerHarness run;
    makeFile(run.stopPath(), 0644, nobodyId, nobodyId, "stop\n");
    const std::string digest = run.writeManifest(manifestWith({}));
    EXPECT_EQ(run.runInstall(digest).status, 0);
    const auto events = run.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].message, "Completed 0 packages.");
    EXPECT_EQ(events[1].exitCode, 0);
}

TEST(RunnerBatch, StopBeforeTheFirstPlanStartsNone) {
    RunnerHarness run;
    makeFile(run.stopPath(), 0644, nobodyId, nobodyId, "stop\n");
    const std::string digest =
        run.writeManifest(manifestWith({unreadablePlan("One"), unreadablePlan("Two")}));
    EXPECT_EQ(run.runInstall(digest).status, 1);
    const auto events = run.events();
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::batchCompleted}));
    EXPECT_EQ(events[0].message, "Starting 2 installations\u2026");
    EXPECT_EQ(events[0].total, 2);
    EXPECT_EQ(events[1].message, "Stopped as requested after 0 packages.");
    EXPECT_EQ(events[1].exitCode, 1);
    EXPECT_EQ(events[1].completedPlanIDs, std::vector<vessik::Uuid>{});
}

TEST(RunnerBatch, AFailedFirstPlanEndsTheBatch) {
    RunnerHarness run;
    const auto first = unreadablePlan("Example Synth");
    const auto second = unreadablePlan("Other");
    const std::string digest = run.writeManifest(manifestWith({first, second}));
    EXPECT_EQ(run.runInstall(digest).status, 1);
    const auto events = run.events();
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::planStarted, Kind::planFailed,
                                          Kind::batchCompleted}));
    EXPECT_EQ(events[1].message, "[1/2] Example Synth");
    EXPECT_EQ(events[1].planID, first.id);
    EXPECT_EQ(events[1].index, 1);
    EXPECT_EQ(events[1].total, 2);
    // The staging service's sentence names the plan and asks for a copy in a shared folder.
    ASSERT_TRUE(events[2].message.has_value());
    EXPECT_NE(events[2].message->find("Example Synth"), std::string::npos);
    EXPECT_EQ(events[2].planID, first.id);
    EXPECT_EQ(events[2].index, 1);
    EXPECT_EQ(events[3].message, "Stopped \u2014 " + *events[2].message);
    EXPECT_EQ(events[3].completedPlanIDs, std::vector<vessik::Uuid>{});
    EXPECT_EQ(events[3].exitCode, 1);
    run.expectNoRunnerLeftovers();
}

} // namespace
} // namespace bramlet::test
