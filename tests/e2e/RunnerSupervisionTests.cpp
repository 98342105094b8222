// A running installer as the runner supervises it: the stop between plans, heartbeats, the
// long-run notice, and signals sent to the runner that change nothing.
#include "tests/support/RunnerHarness.hpp"
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>
#include <signal.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;

// Installs batches of plug-in packages through the runner and checks the events, exit status and
// bundles that result. Tests that act on a running installer first slow it with setFaults, then
// start the runner and use waitForEvent to tie the stop file or signal to the runner's progress.
// Paths, installer call counts and events come from the one harness, so each test makes a single
// run with it. TearDown adds the checks on leftovers and ownership that the test bodies leave out.
class RunnerSupervision : public ::testing::Test {
protected:
    // The name decides the package file, the plan's name and the installed bundle, so plans of one
    // batch need different names: "One" gives Downloads/One.pkg and a target of One.vst3 at
    // version 2.0.
    vessik::InstallPlan plan(const std::string& name) {
        const fs::path package = run.mac().home() / "Downloads" / (name + ".pkg");
        writePluginPackage(package, name + ".vst3", "2.0");
        return packagePlan(package, name, {vst3Target(run.mac(), name + ".vst3", "2.0")});
    }

    // Starts the batch and, once plan `index` has started, asks it to stop.
    int runStoppingDuring(const std::vector<vessik::InstallPlan>& plans, std::int64_t index) {
        // startInstall returns while the runner is still at work; only the wait() at the end
        // yields the exit status.
        StartedRunner runner = run.startInstall(run.writeManifest(manifestWith(plans)));
        // Plan indexes count from 1, so index 2 is plans[1]. An EXPECT, unlike an ASSERT, may
        // stand in a function that returns a value, and the runner is still waited for when the
        // event does not come.
        EXPECT_TRUE(waitForEvent(run, [&](const vessik::RunnerEvent& event) {
            return event.kind == Kind::planStarted && event.index == index;
        }));
        // The stop request is a file owned by an ordinary user. Written before planStarted was
        // seen, it could take effect ahead of the plan the test is about.
        makeFile(run.stopPath(), 0644, nobodyId, nobodyId, "stop\n");
        return runner.wait();
    }

    // GoogleTest calls this even after a failed ASSERT, so each test also proves that the run
    // cleaned up and that what lies under /Library belongs to root.
    void TearDown() override {
        run.expectNoRunnerLeftovers();
        RunnerHarness::expectOwnedByRoot(run.mac().path("/Library"));
    }

    // GoogleTest builds a new fixture object for each test, so faults, events and call counts do
    // not carry over.
    RunnerHarness run;
};

TEST_F(RunnerSupervision, AStopDuringAMiddlePlanLetsItFinishAndStartsNoOther) {
    // The delay keeps the second installer busy long enough for the stop file to be written while
    // it runs.
    run.mac().setFaults("installer", R"({"delayMs": 1500})");
    const auto plans = std::vector{plan("One"), plan("Two"), plan("Three")};
    // Status 1, because the third plan was left undone, even though no plan failed.
    EXPECT_EQ(runStoppingDuring(plans, 2), 1);
    const auto events = run.events();
    std::vector<vessik::RunnerEvent> acknowledged;
    for (const auto& event : events) {
        if (event.kind == Kind::stopAcknowledged) {
            acknowledged.push_back(event);
        }
        // An event without an index compares unequal to 3, so only a real start of the third plan
        // fails here.
        EXPECT_FALSE(event.kind == Kind::planStarted && event.index == 3);
    }
    // Fatal on a mismatch, because the lines below read element 0.
    ASSERT_EQ(acknowledged.size(), 1u);
    EXPECT_EQ(acknowledged[0].message, "Stopping after this one. Please let it finish.");
    EXPECT_EQ(acknowledged[0].planID, plans[1].id);
    EXPECT_FALSE(acknowledged[0].index || acknowledged[0].total);
    EXPECT_EQ(events.back().message, "Stopped as requested after 2 packages.");
    EXPECT_EQ(events.back().exitCode, 1);
    // Two counts as completed: the stop came while it ran, and it was allowed to finish.
    EXPECT_EQ(events.back().completedPlanIDs, (std::vector{plans[0].id, plans[1].id}));
    EXPECT_EQ(run.mac().callCount("installer"), 2);
    EXPECT_TRUE(fs::exists(run.mac().path("/Library/Audio/Plug-Ins/VST3/Two.vst3")));
    EXPECT_FALSE(fs::exists(run.mac().path("/Library/Audio/Plug-Ins/VST3/Three.vst3")));
}

TEST_F(RunnerSupervision, AStopDuringTheLastPlanStillCompletesTheBatch) {
    run.mac().setFaults("installer", R"({"delayMs": 1500})");
    const auto plans = std::vector{plan("One"), plan("Two")};
    // With the stop in plan 2 of 2 nothing is left to skip, so the batch ends with status 0 and
    // the usual message.
    EXPECT_EQ(runStoppingDuring(plans, 2), 0);
    const auto events = run.events();
    EXPECT_EQ(events.back().message, "Completed 2 packages.");
    EXPECT_EQ(events.back().exitCode, 0);
}

TEST_F(RunnerSupervision, AFailingMiddlePlanEndsTheBatchWithTheCompletedOnes) {
    auto plans = std::vector{plan("One"), plan("Two"), plan("Three")};
    // Changed after plan() wrote the package, so the second plan no longer matches its file while
    // the first still installs.
    plans[1].fingerprintHex = std::string(64, '0');
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith(plans))).status, 1);
    const auto events = run.events();
    std::vector<Kind> planKinds;
    for (const auto& event : events) {
        // The number of log lines is not the subject here. The other events must match exactly, so
        // a start of the third plan would show up.
        if (event.kind != Kind::log) {
            planKinds.push_back(event.kind);
        }
    }
    EXPECT_EQ(planKinds, (std::vector{Kind::batchStarted, Kind::planStarted, Kind::planSucceeded,
                                      Kind::planStarted, Kind::planFailed, Kind::batchCompleted}));
    EXPECT_EQ(events.back().message,
              "Stopped \u2014 Package changed since review. Run a fresh preview.");
    EXPECT_EQ(events.back().completedPlanIDs, std::vector{plans[0].id});
    // The one call is for the first plan: the changed package is refused before its installer is
    // started.
    EXPECT_EQ(run.mac().callCount("installer"), 1);
}

TEST_F(RunnerSupervision, HeartbeatsAndOneLongRunNoticeWhileTheInstallerRuns) {
    // 3.6 seconds leave room for the polls at 1, 2 and 3 seconds and end before a fourth.
    run.mac().setFaults("installer", R"({"delayMs": 3600})");
    const auto synth = plan("Synth");
    // The 1 passed to manifestWith is the time-out that the notice quotes; the heartbeat interval
    // is set separately.
    const ToolRun result =
        run.runInstall(run.writeManifest(manifestWith({synth}, 1)), {.heartbeatSeconds = 1});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> supervision;
    for (const auto& event : run.events()) {
        // Echoed installer output is logged with four leading spaces, which is how the notice is
        // told apart from it.
        if (event.kind == Kind::heartbeat ||
            (event.kind == Kind::log && !event.message->starts_with("    "))) {
            EXPECT_EQ(event.planID, synth.id);
            EXPECT_FALSE(event.index || event.total);
            supervision.push_back(event.message.value_or(""));
        }
    }
    // Polls at about 1, 2 and 3 seconds: the notice once at the first, then one heartbeat per
    // poll, each reading the whole seconds elapsed (a late poll reads more, and on a busy machine
    // the last poll may come after the installer has ended).
    ASSERT_GE(supervision.size(), 3u) << run.eventBytes();
    ASSERT_LE(supervision.size(), 4u) << run.eventBytes();
    EXPECT_EQ(supervision[0], "Running longer than 1 seconds. Still waiting, because killing an "
                              "installer can leave a partial install.");
    int previous = 0;
    for (std::size_t i = 1; i < supervision.size(); ++i) {
        const std::string prefix = "Still installing, 0 min ";
        ASSERT_TRUE(supervision[i].starts_with(prefix) && supervision[i].ends_with(" s"))
            << supervision[i];
        // stoi stops at the first character that is not a digit, so "Still installing, 0 min 2 s"
        // gives 2.
        const int seconds = std::stoi(supervision[i].substr(prefix.size()));
        // Element 0 is the notice, so element i is heartbeat i and comes after at least i seconds.
        // There is no upper limit, since a late poll reads more.
        EXPECT_GE(seconds, static_cast<int>(i));
        EXPECT_GT(seconds, previous);
        previous = seconds;
    }
}

// The supervision events of a run: everything but the echoed output.
std::vector<vessik::RunnerEvent> supervisionEvents(const RunnerHarness& run) {
    std::vector<vessik::RunnerEvent> events;
    for (const auto& event : run.events()) {
        // Acknowledged stops are kept as well, so a test that expects one event also proves that
        // no heartbeat or notice came with it.
        if (event.kind == Kind::heartbeat || event.kind == Kind::stopAcknowledged ||
            (event.kind == Kind::log && !event.message->starts_with("    "))) {
            events.push_back(event);
        }
    }
    return events;
}

// The wait that ends because the installer exited is still a pass: with a time-out of 0 its
// notice goes out, though the installer ran for less than a second.
TEST_F(RunnerSupervision, AnInstallerThatEndsWithinTheFirstSecondStillGetsThatPassesTests) {
    // 300 ms is shorter than the one-second heartbeat interval, so the installer's exit ends the
    // first wait.
    run.mac().setFaults("installer", R"({"delayMs": 300})");
    const auto synth = plan("Synth");
    EXPECT_EQ(
        run.runInstall(run.writeManifest(manifestWith({synth}, 0)), {.heartbeatSeconds = 1}).status,
        0);
    const auto events = supervisionEvents(run);
    // Exactly one event: this last pass sends the notice but no heartbeat.
    ASSERT_EQ(events.size(), 1u) << run.eventBytes();
    EXPECT_EQ(events[0].kind, Kind::log);
    EXPECT_EQ(events[0].message, "Running longer than 0 seconds. Still waiting, because killing "
                                 "an installer can leave a partial install.");
    EXPECT_EQ(events[0].planID, synth.id);
}

// A stop asked for in the installer's last second is acknowledged by that second's pass.
TEST_F(RunnerSupervision, AStopInTheLastSecondIsAcknowledged) {
    run.mac().setFaults("installer", R"({"delayMs": 700})");
    const auto synth = plan("Synth");
    StartedRunner runner = run.startInstall(run.writeManifest(manifestWith({synth})));
    // Waits for the installer's call rather than for planStarted, so the stop is written once the
    // installer has been launched.
    ASSERT_TRUE(
        waitForEvent(run, [&](const auto&) { return run.mac().callCount("installer") == 1; }));
    makeFile(run.stopPath(), 0644, nobodyId, nobodyId, "stop\n");
    // The stop is acknowledged, yet the only plan completes, so the status stays 0.
    EXPECT_EQ(runner.wait(), 0);
    const auto events = supervisionEvents(run);
    ASSERT_EQ(events.size(), 1u) << run.eventBytes();
    EXPECT_EQ(events[0].kind, Kind::stopAcknowledged);
    EXPECT_EQ(events[0].message, "Stopping after this one. Please let it finish.");
    EXPECT_EQ(run.events().back().message, "Completed 1 package.");
}

TEST_F(RunnerSupervision, SignalsToTheRunnerDuringAnInstallerChangeNothing) {
    run.mac().setFaults("installer", R"({"delayMs": 2500})");
    const auto synth = plan("Synth");
    StartedRunner runner = run.startInstall(run.writeManifest(manifestWith({synth})));
    ASSERT_TRUE(waitForEvent(run, [](const auto& e) { return e.kind == Kind::planStarted; }));
    // planStarted alone does not show that the installer was launched; its call count does, and
    // the signals are meant for that stretch.
    ASSERT_TRUE(
        waitForEvent(run, [&](const auto&) { return run.mac().callCount("installer") == 1; }));
    // Each of these ends a process by default, so the runner has to handle or ignore all three.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // The signal goes to the runner's process alone, and a result of 0 says only that it was
        // sent. Whether it changed anything shows in the exit status and the installed bundle.
        EXPECT_EQ(::kill(runner.pid(), signal), 0);
    }
    EXPECT_EQ(runner.wait(), 0);
    EXPECT_EQ(run.events().back().message, "Completed 1 package.");
    EXPECT_TRUE(fs::exists(run.mac().path("/Library/Audio/Plug-Ins/VST3/Synth.vst3")));
}

} // namespace
} // namespace bramlet::test
