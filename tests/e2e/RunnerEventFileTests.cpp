// The event file as root writes it: only into the user's own regular, singly linked file, never
// through a link, never blocking on a FIFO, one whole line per event.
#include "tests/support/RunnerHarness.hpp"
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;

TEST(RunnerEventFile, EachEventIsOneLineEndedByALineFeed) {
    RunnerHarness run;
    const std::string digest = run.writeManifest(manifestWith({}));
    ASSERT_EQ(run.runInstall(digest).status, 0);
    const std::string bytes = run.eventBytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
    const auto events = run.events();
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::batchCompleted}));
    EXPECT_EQ(events[0].message, "Starting 0 installations\u2026");
    EXPECT_EQ(events[0].total, 0);
    EXPECT_FALSE(events[0].exitCode || events[0].completedPlanIDs || events[0].planID);
    EXPECT_EQ(events[1].exitCode, 0);
    EXPECT_EQ(events[1].completedPlanIDs, std::vector<vessik::Uuid>{});
}

struct RefusedFileCase {
    std::string label;
    // Replaces the event file; returns the file whose content must stay as it was.
    std::function<fs::path(const RunnerHarness&)> prepare;
};

class RunnerRefusedEventFile : public ::testing::TestWithParam<RefusedFileCase> {};

TEST_P(RunnerRefusedEventFile, GetsNothingAndTheRunGoesOn) {
    RunnerHarness run;
    const std::string digest = run.writeManifest(manifestWith({}));
    const fs::path watched = GetParam().prepare(run);
    const ToolRun result = run.runInstall(digest);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::error_code ec;
    if (fs::is_regular_file(watched, ec)) {
        EXPECT_EQ(readFile(watched), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerRefusedEventFile,
    ::testing::Values(
        RefusedFileCase{"Missing",
                        [](const RunnerHarness& run) {
                            fs::remove(run.eventsPath());
                            return run.eventsPath();
                        }},
        RefusedFileCase{"LinkToTheUsersFile",
                        [](const RunnerHarness& run) {
                            const fs::path target = run.runFolder() / "elsewhere.ndjson";
                            fs::rename(run.eventsPath(), target);
                            makeLink(run.eventsPath(), target);
                            return target;
                        }},
        RefusedFileCase{"SecondHardLink",
                        [](const RunnerHarness& run) {
                            fs::create_hard_link(run.eventsPath(), run.runFolder() / "twin");
                            return run.eventsPath();
                        }},
        RefusedFileCase{"OwnedByRoot",
                        [](const RunnerHarness& run) {
                            EXPECT_EQ(::chown(run.eventsPath().c_str(), 0, 0), 0);
                            return run.eventsPath();
                        }},
        RefusedFileCase{"OwnedBySomebodyElse",
                        [](const RunnerHarness& run) {
                            EXPECT_EQ(::chown(run.eventsPath().c_str(), 65533, 65533), 0);
                            return run.eventsPath();
                        }},
        RefusedFileCase{"Folder",
                        [](const RunnerHarness& run) {
                            fs::remove(run.eventsPath());
                            makeFolder(run.eventsPath(), 0755);
                            return run.eventsPath();
                        }},
        // Nobody reads the FIFO: an open that waited for a reader would hang root forever.
        RefusedFileCase{"Fifo",
                        [](const RunnerHarness& run) {
                            fs::remove(run.eventsPath());
                            EXPECT_EQ(::mkfifo(run.eventsPath().c_str(), 0644), 0);
                            EXPECT_EQ(::lchown(run.eventsPath().c_str(), nobodyId, nobodyId), 0);
                            return run.eventsPath();
                        }}),
    CaseLabel{});

} // namespace
} // namespace bramlet::test
