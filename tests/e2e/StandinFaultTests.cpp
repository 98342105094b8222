// Fault settings of the stand-ins that the runner's copy and move steps and the preview's tests
// depend on: the Nth call failing with a given status and text, a delay, and the Nth call held
// until the test lets it go.
#include "tests/support/StandinTesting.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

struct FaultCase {
    std::string label;
    std::string tool;
    std::string macPath;
    // The arguments of call n (1-based) and whether call n did its work.
    std::function<std::vector<std::string>(const MacRoot&, int)> args;
    std::function<bool(const MacRoot&, int)> done;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.label;
}

// Mode 0600 differs from the 0644 that the chmod case sets, so a call that did nothing cannot look
// done.
void layOut(const MacRoot& mac) {
    for (int n = 1; n <= 3; ++n) {
        makeFile(mac.path("/Library/file" + std::to_string(n)), 0600, 0, 0);
    }
}

const FaultCase faultCases[] = {
    {"chmod", "chmod", "/bin/chmod",
     [](const MacRoot& mac, int n) {
         return std::vector<std::string>{"644", mac.path("/Library/file" + std::to_string(n))};
     },
     [](const MacRoot& mac, int n) {
         return modeOf(mac.path("/Library/file" + std::to_string(n))) == 0644;
     }},
    {"mv", "mv", "/bin/mv",
     [](const MacRoot& mac, int n) {
         const std::string name = "/Library/file" + std::to_string(n);
         return std::vector<std::string>{mac.path(name), mac.path(name + ".moved")};
     },
     [](const MacRoot& mac, int n) {
         return fs::exists(mac.path("/Library/file" + std::to_string(n) + ".moved"));
     }},
};

class StandinFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StandinFaults, OnlyTheChosenCallFailsWithTheChosenStatusAndText) {
    MacRoot mac;
    layOut(mac);
    const auto& c = GetParam();
    mac.setFaults(c.tool, R"({"failCall": 2, "exitCode": 3, "stderr": "injected failure\n"})");
    std::vector<ToolRun> runs;
    for (int n = 1; n <= 3; ++n) {
        runs.push_back(runTool(mac.path(c.macPath), c.args(mac, n)));
    }
    EXPECT_EQ(runs[0].status, 0) << runs[0].err;
    EXPECT_TRUE(c.done(mac, 1));
    EXPECT_EQ(runs[1].status, 3);
    EXPECT_EQ(runs[1].err, "injected failure\n");
    EXPECT_FALSE(c.done(mac, 2));
    EXPECT_EQ(runs[2].status, 0) << runs[2].err;
    EXPECT_TRUE(c.done(mac, 3));
    // The failed call is counted too: two calls that worked and one that failed make 3.
    EXPECT_EQ(mac.callCount(c.tool), 3);
}

TEST_P(StandinFaults, ADelayHoldsTheCallBackBeforeItWorks) {
    MacRoot mac;
    layOut(mac);
    const auto& c = GetParam();
    mac.setFaults(c.tool, R"({"delayMs": 400})");
    const auto start = std::chrono::steady_clock::now();
    const auto run = runTool(mac.path(c.macPath), c.args(mac, 1));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(c.done(mac, 1));
    // Only a lower bound is checked, since starting the process adds a varying time of its own.
    EXPECT_GE(elapsed, std::chrono::milliseconds(400));
}

TEST_P(StandinFaults, AHeldCallWorksOnlyOnceReleasedAndLeavesTheOtherCallsAlone) {
    MacRoot mac;
    layOut(mac);
    const auto& c = GetParam();
    mac.setFaults(c.tool, R"({"holdCall": 2})");
    // This call has to end before the next one starts, or the held run might not be call 2.
    const auto first = runTool(mac.path(c.macPath), c.args(mac, 1));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(c.done(mac, 1));

    // runTool returns only when the tool has exited, so the held run needs its own thread. Without
    // std::launch::async it could be deferred until get(), and wait_for would then report deferred
    // instead of timeout.
    auto second = std::async(std::launch::async,
                             [&] { return runTool(mac.path(c.macPath), c.args(mac, 2)); });
    const HeldCall held(mac, c.tool);
    // Without proof that the call has started, a slow start would look the same as a hold in the
    // checks below.
    ASSERT_TRUE(held.started());
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_FALSE(c.done(mac, 2));
    // The release has to come before get(), which would otherwise wait on a tool that is itself
    // waiting.
    held.release();
    const auto run = second.get();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(c.done(mac, 2));
    EXPECT_EQ(runTool(mac.path(c.macPath), c.args(mac, 3)).status, 0);
    EXPECT_TRUE(c.done(mac, 3));
}

TEST_P(StandinFaults, AHeldCallThatIsNeverReleasedFailsWithoutWorking) {
    MacRoot mac;
    layOut(mac);
    const auto& c = GetParam();
    // Nobody releases this call, so it can run on the test's own thread: the 300 ms limit ends it.
    mac.setFaults(c.tool, R"({"holdCall": 1, "holdTimeoutMs": 300})");
    const auto run = runTool(mac.path(c.macPath), c.args(mac, 1));
    EXPECT_EQ(run.status, 70);
    // The text names the tool and the held call, for example "chmod: held call 1 was never
    // released".
    EXPECT_EQ(run.err, c.tool + ": held call 1 was never released\n");
    EXPECT_FALSE(c.done(mac, 1));
}

INSTANTIATE_TEST_SUITE_P(Tools, StandinFaults, ::testing::ValuesIn(faultCases), CaseLabel());

} // namespace
