// The event file as root writes it: only into the run's own regular, singly linked file, never
// through a link, never blocking on a FIFO, one whole line per event.
#include "Vessik/base/Uuid.hpp"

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

// Paths that every user can read on a running root's command line, or make up: none of them is
// the event file of a run, so root writes into none.
struct ForeignFileCase {
    std::string label;
    // Lays out the files; returns the runner's words and the file that must keep its bytes.
    std::function<std::pair<std::vector<std::string>, fs::path>(const RunnerHarness&)> prepare;
};

class RunnerForeignEventFile : public ::testing::TestWithParam<ForeignFileCase> {};

TEST_P(RunnerForeignEventFile, GetsNothing) {
    RunnerHarness run;
    const auto [words, watched] = GetParam().prepare(run);
    const std::string before = readFile(watched);
    EXPECT_EQ(run.run(words).status, 1);
    EXPECT_EQ(readFile(watched), before);
}

const std::string anyDigest(64, 'a');

// A user's home that only they can enter, with a private file the shell reads at log-in.
fs::path victimHome(const RunnerHarness& run) {
    const fs::path home = run.mac().root() / "Users" / "victim";
    makeFolder(home, 0700);
    makeFile(home / ".profile", 0600, nobodyId, nobodyId, "umask 077\n");
    makeFile(home / ".bashrc", 0600, nobodyId, nobodyId, "set -o vi\n");
    return home;
}

std::vector<std::string> installWords(const fs::path& manifest, const fs::path& events) {
    return {"--manifest",        manifest.string(),
            "--manifest-sha256", anyDigest,
            "--events",          events.string(),
            "--stop-file",       (manifest.parent_path() / "stop.request").string()};
}

// Another run folder of the test user, with its own empty event file.
fs::path otherRunFolder(const RunnerHarness& run, std::string_view prefix) {
    const fs::path folder =
        run.mac().tmp() / (std::string(prefix) + vessik::Uuid::random().toString());
    makeFolder(folder, 0755);
    makeFile(folder / "events.ndjson", 0644, nobodyId, nobodyId, "");
    return folder;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerForeignEventFile,
    ::testing::Values(
        ForeignFileCase{
            "MissingManifestInAUsersFolder",
            [](const RunnerHarness& run) {
                const fs::path home = victimHome(run);
                return std::pair{installWords(home / "x", home / ".profile"), home / ".profile"};
            }},
        ForeignFileCase{"AUsersFileAsManifest",
                        [](const RunnerHarness& run) {
                            const fs::path home = victimHome(run);
                            return std::pair{installWords(home / ".bashrc", home / ".profile"),
                                             home / ".profile"};
                        }},
        ForeignFileCase{"UninstallWordsOnAUsersFolder",
                        [](const RunnerHarness& run) {
                            const fs::path home = victimHome(run);
                            return std::pair{std::vector<std::string>{
                                                 "--uninstall-manifest", (home / "x").string(),
                                                 "--manifest-sha256", anyDigest, "--events",
                                                 (home / ".profile").string()},
                                             home / ".profile"};
                        }},
        ForeignFileCase{"MadeUpManifestNameInARunFolder",
                        [](const RunnerHarness& run) {
                            return std::pair{
                                installWords(run.runFolder() / "forged.json", run.eventsPath()),
                                run.eventsPath()};
                        }},
        ForeignFileCase{"InstallWordsOnAnUninstallRun",
                        [](const RunnerHarness& run) {
                            const fs::path folder = otherRunFolder(run, "bramlet-uninstall-");
                            return std::pair{
                                installWords(folder / "manifest.json", folder / "events.ndjson"),
                                folder / "events.ndjson"};
                        }},
        ForeignFileCase{"EventsOfAnotherRun",
                        [](const RunnerHarness& run) {
                            const fs::path folder = otherRunFolder(run, "bramlet-run-");
                            return std::pair{
                                installWords(run.manifestPath(), folder / "events.ndjson"),
                                folder / "events.ndjson"};
                        }},
        ForeignFileCase{"RunFolderOthersCanWriteInto",
                        [](const RunnerHarness& run) {
                            fs::permissions(run.runFolder(), fs::perms(0777));
                            return std::pair{installWords(run.manifestPath(), run.eventsPath()),
                                             run.eventsPath()};
                        }},
        ForeignFileCase{"ManifestOfAnotherUser",
                        [](const RunnerHarness& run) {
                            makeFile(run.manifestPath(), 0644, 65533, 65533, "{}");
                            return std::pair{installWords(run.manifestPath(), run.eventsPath()),
                                             run.eventsPath()};
                        }}),
    CaseLabel{});

} // namespace
} // namespace bramlet::test
