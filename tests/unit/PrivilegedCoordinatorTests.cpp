// The coordinator's own side of a privileged run, with the script runner replaced by a shell
// script that records what it was handed and then fails as a prompt nobody approved.
#include "app/coordinator/PrivilegedBatchCoordinator.hpp"
#include "app/coordinator/PrivilegedLaunch.hpp"
#include "app/coordinator/ShellQuoting.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/StandinTesting.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace bramlet;
namespace fs = std::filesystem;
using bramlet::test::MacRoot;
using bramlet::test::problemIfAny;
using bramlet::test::problemOf;
using bramlet::test::readFile;
using bramlet::test::writeFile;

// Inside single quotes the shell expands nothing, so only the quote itself needs care: it is
// written as close, escaped quote, reopen. Thus a'b becomes 'a'\''b'. An empty word must still
// give '' or it would vanish from the command and shift the words after it.
TEST(ShellQuoting, QuotesEveryWordSoTheShellReadsNothingInIt) {
    EXPECT_EQ(ShellQuoting::quoted("a'b"), "'a'\\''b'");
    EXPECT_EQ(ShellQuoting::quoted(""), "''");
    EXPECT_EQ(ShellQuoting::quoted("''"), "''\\'''\\'''");
    EXPECT_EQ(ShellQuoting::commandText({"/A B/Kestrane", "$(x)", "`y`\n"}),
              "'/A B/Kestrane' '$(x)' '`y`\n'");
}

struct ResultCase {
    std::string label;
    std::int32_t status;
    std::uint64_t eventBytes;
    std::string errorOutput;
    // Holds the message of the expected problem. When it is empty, resultOf must return the status
    // unchanged, even a non-zero one.
    std::optional<std::string> failure; // none: the status is returned
};
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.label;
}

class LaunchResult : public ::testing::TestWithParam<ResultCase> {};

// Status 0 is returned whatever the error output says. A non-zero status is also returned once
// event bytes exist, since the runner then got going and its events tell the story: status 1 with
// 1 byte returns 1 despite "User canceled". With no event bytes, the error output becomes the
// problem's message.
TEST_P(LaunchResult, FollowsTheStatusEventsAndErrorOutput) {
    const ResultCase& c = GetParam();
    if (!c.failure) {
        EXPECT_EQ(PrivilegedLaunch::resultOf(c.status, c.eventBytes, c.errorOutput), c.status);
        return;
    }
    EXPECT_EQ(problemOf([&] { PrivilegedLaunch::resultOf(c.status, c.eventBytes, c.errorOutput); }),
              *c.failure);
}

const std::string canceled = "Administrator prompt canceled. Nothing in /Library was changed.";

// The error text is trimmed before use, and blank text is replaced by a general message. A cancel
// is recognised by its wording in any letter case. A byte that is not valid UTF-8, such as 0xFF,
// becomes the replacement character, so the message stays valid text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchResult,
    ::testing::Values(
        ResultCase{"Success", 0, 0, "noise", std::nullopt},
        ResultCase{"FailureAfterEventsIsAStatus", 1, 1, "12:103: User canceled. (-128)",
                   std::nullopt},
        ResultCase{"CanceledByNumber", 1, 0, "12:103: execution error: User canceled. (-128)\n",
                   canceled},
        ResultCase{"CanceledByTextInAnyCase", 1, 0, "USER CANCELED", canceled},
        ResultCase{"EmptyErrorOutput", 1, 0, " \n\t", "Administrator approval failed."},
        ResultCase{"OtherErrorTrimmed", 1, 0, "\n  execution error: denied (-60005)\n",
                   "execution error: denied (-60005)"},
        ResultCase{"UndecodableErrorBytes", 5, 0, "bad \xff byte", "bad \xEF\xBF\xBD byte"}),
    bramlet::test::CaseLabel());

// An application bundle whose helper is any executable file: the script runner below never
// starts it.
fs::path fakeBundle(const MacRoot& mac) {
    const fs::path bundle = mac.path("/Applications/Bramlet.app");
    writeFile(bundle / "Contents/Helpers/Kestrane", "#!/bin/sh\nexit 0\n");
    // The execute permission matters: the coordinator reports a helper without it as not found,
    // before it makes a run folder.
    fs::permissions(bundle / "Contents/Helpers/Kestrane", fs::perms(0755));
    return bundle;
}

// In place of osascript: saves its arguments, the words of the command as the shell reads them
// and the manifest the command names, then fails with no error output.
void useRecordingScriptRunner(const MacRoot& mac) {
    const fs::path runner = mac.path("/usr/bin/osascript");
    fs::remove(runner);
    const std::string record = mac.path("/record").string();
    // The eighth argument is the shell command and the ninth the prompt. The eval makes the shell
    // undo the quoting, so the words file shows what would really be run; after it, $3 is the
    // manifest path. The manifest has to be copied at this point, because the coordinator removes
    // the run folder when the run ends. Leaving with status 1, no events and no error output leads
    // to "Administrator approval failed."
    writeFile(runner, "#!/bin/sh\nmkdir -p '" + record + "'\n" + "printf '%s\\0' \"$@\" > '" +
                          record + "/arguments'\n" + "eval \"set -- $8\"\n" +
                          "printf '%s\\0' \"$@\" > '" + record + "/words'\n" + "cp \"$3\" '" +
                          record + "/manifest.json'\n" + "exit 1\n");
    fs::permissions(runner, fs::perms(0755));
}

// The items are split at NUL because an argument may hold spaces, quotes or newlines, but never a
// NUL. The script ends each item with one, so empty arguments are kept and the last NUL adds no
// extra item.
std::vector<std::string> nulSeparated(const fs::path& file) {
    std::vector<std::string> items;
    std::istringstream in(readFile(file));
    for (std::string item; std::getline(in, item, '\0');) {
        items.push_back(item);
    }
    return items;
}

// Lists the direct children of the temporary folder, in no defined order, so a comparison with
// more than one expected name would need sorting first.
std::vector<std::string> runFolders(const MacRoot& mac) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mac.tmp())) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

vessik::InstallPlan planFor(const fs::path& package, std::string label) {
    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.label = std::move(label);
    plan.packagePath = package.string();
    // This is not the digest of the package's content, yet runs with such a plan still reach the
    // prompt, so preparing a run does not depend on the two agreeing.
    plan.fingerprintHex = std::string(64, 'a');
    return plan;
}

// Turns a run into its failure message. A run that ends normally gives "(no failure)", which
// matches no expected message and so fails the comparison. Some callers drop the result because
// they care only about what the script recorded.
std::string failureOf(const std::function<void()>& run) {
    return problemIfAny(run).value_or("(no failure)");
}

TEST(PrivilegedBatchRun, HandsTheScriptRunnerTheNineWordsAndTheDigestOfTheManifestOnDisk) {
    MacRoot mac;
    useRecordingScriptRunner(mac);
    const fs::path bundle = fakeBundle(mac);
    // The space and the apostrophe in this path are there to test that a package's name survives
    // copying and the manifest intact.
    const fs::path outside = mac.home() / "Down loads/it's.pkg";
    // This package already lies below the temporary folder, which decides its treatment: it gets
    // no staged copy and is named by its own path in the manifest, while the package from the home
    // folder is copied.
    const fs::path inside = mac.tmp() / "expanded/Inner.pkg";
    writeFile(outside, "package bytes");
    writeFile(inside, "expanded package");
    PrivilegedBatchCoordinator coordinator(bundle);
    std::vector<vessik::RunnerEvent> events;
    const std::string failure = failureOf([&] {
        coordinator.runBatch({planFor(outside, "Outside"), planFor(inside, "Inside")}, 1800,
                             [&](const vessik::RunnerEvent& event) { events.push_back(event); });
    });
    EXPECT_EQ(failure, "Administrator approval failed.");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "Preparing installers\u2026");

    const auto arguments = nulSeparated(mac.path("/record/arguments"));
    ASSERT_EQ(arguments.size(), 9u);
    EXPECT_EQ(std::vector(arguments.begin(), arguments.begin() + 7),
              (std::vector<std::string>{"-e", "on run argv", "-e",
                                        "do shell script (item 1 of argv) with administrator "
                                        "privileges with prompt (item 2 of argv)",
                                        "-e", "end run", "--"}));
    EXPECT_EQ(arguments[8], "Bramlet needs administrator privileges to install 2 approved plugin "
                            "packages.");
    const auto words = nulSeparated(mac.path("/record/words"));
    ASSERT_EQ(words.size(), 9u);
    // The run folder carries a random name, so the test learns it from the manifest path and then
    // checks the other paths against it.
    const fs::path folder = fs::path(words[2]).parent_path();
    EXPECT_EQ(folder.parent_path(), mac.tmp());
    EXPECT_TRUE(folder.filename().string().starts_with("bramlet-run-"));
    // "bramlet-run-" is 12 characters long, so the rest of the name from position 12 must parse as
    // a UUID.
    EXPECT_TRUE(vessik::Uuid::parse(folder.filename().string().substr(12)).has_value());
    EXPECT_EQ(words, (std::vector<std::string>{
                         PrivilegedBatchCoordinator::helperIn(bundle).string(), "--manifest",
                         (folder / "manifest.json").string(), "--manifest-sha256", words[4],
                         "--events", (folder / "events.ndjson").string(), "--stop-file",
                         (folder / "stop.request").string()}));
    const std::string manifestBytes = readFile(mac.path("/record/manifest.json"));
    // The digest has to match the bytes exactly as written to disk. Comparing it with a re-encoded
    // manifest would hide a difference between what was hashed and what was saved.
    EXPECT_EQ(words[4], vessik::Hashing::sha256Hex(manifestBytes));
    const auto manifest = vessik::RunnerProtocol::decodeRunnerManifest(manifestBytes);
    EXPECT_EQ(manifest.timeoutSeconds, 1800);
    EXPECT_TRUE(vessik::Dates::isBackupStamp(manifest.backupStamp));
    ASSERT_EQ(manifest.plans.size(), 2u);
    // The copy goes into a subfolder named after the plan's position, here 0, and keeps its file
    // name; separate subfolders keep packages of the same name apart.
    EXPECT_EQ(manifest.plans[0].stagedPath, (folder / "0/it's.pkg").string());
    EXPECT_EQ(manifest.plans[1].stagedPath, std::nullopt);
    EXPECT_EQ(manifest.plans[1].packagePath, inside.string());
    // The run's own folder is gone even though the run failed, while the "expanded" folder, which
    // the run did not make, stays.
    EXPECT_EQ(runFolders(mac), std::vector<std::string>{"expanded"});
    EXPECT_FALSE(coordinator.isRunning());
}

TEST(PrivilegedBatchRun, OnePlanOrTargetIsNamedInTheSingular) {
    MacRoot mac;
    useRecordingScriptRunner(mac);
    PrivilegedBatchCoordinator coordinator(fakeBundle(mac));
    failureOf([&] { coordinator.runBatch({planFor("/x.pkg", "X")}, 60, [](const auto&) {}); });
    // Each run overwrites the recorded arguments, so they are read before the next run starts. The
    // access through at() throws if the script was handed too few arguments, instead of reading
    // past the end.
    EXPECT_EQ(nulSeparated(mac.path("/record/arguments")).at(8),
              "Bramlet needs administrator privileges to install 1 approved plugin package.");
    failureOf([&] { coordinator.runUninstall({{.path = "/Library/Audio/Plug-Ins/VST3/A.vst3"}}); });
    EXPECT_EQ(nulSeparated(mac.path("/record/arguments")).at(8),
              "Bramlet needs administrator privileges to remove 1 system plugin bundle.");
}

TEST(PrivilegedUninstallRun, HandsTheScriptRunnerTheSevenWords) {
    MacRoot mac;
    useRecordingScriptRunner(mac);
    const fs::path bundle = fakeBundle(mac);
    PrivilegedBatchCoordinator coordinator(bundle);
    const std::vector<vessik::UninstallManifest::Target> targets = {
        {.path = "/Library/Audio/Plug-Ins/VST3/A.vst3", .format = vessik::PlugInFormat::vst3},
        {.path = "/Library/Audio/Plug-Ins/Components/B.component"}};
    EXPECT_EQ(failureOf([&] { coordinator.runUninstall(targets); }),
              "Administrator approval failed.");
    EXPECT_EQ(nulSeparated(mac.path("/record/arguments")).at(8),
              "Bramlet needs administrator privileges to remove 2 system plugin bundles.");
    const auto words = nulSeparated(mac.path("/record/words"));
    // An uninstall passes no stop file, which accounts for the two words fewer than in a batch
    // run. The first seven words keep the same positions, so the scripts can find the manifest at
    // $3 and the event file at $7 in both.
    ASSERT_EQ(words.size(), 7u);
    const fs::path folder = fs::path(words[2]).parent_path();
    EXPECT_TRUE(folder.filename().string().starts_with("bramlet-uninstall-"));
    EXPECT_EQ(words,
              (std::vector<std::string>{
                  PrivilegedBatchCoordinator::helperIn(bundle).string(), "--uninstall-manifest",
                  (folder / "uninstall.json").string(), "--manifest-sha256", words[4], "--events",
                  (folder / "events.ndjson").string()}));
    // The recording script saves whatever manifest it is given under this one name, so the bytes
    // here are those of uninstall.json.
    const std::string bytes = readFile(mac.path("/record/manifest.json"));
    EXPECT_EQ(words[4], vessik::Hashing::sha256Hex(bytes));
    EXPECT_EQ(vessik::RunnerProtocol::decodeUninstallManifest(bytes).targets, targets);
    EXPECT_TRUE(runFolders(mac).empty());
}

// In place of osascript and the runner: appends the prepared event lines to the run's event file
// and exits with the prepared status.
void useScriptedRunner(const MacRoot& mac, const std::vector<vessik::RunnerEvent>& events,
                       int status) {
    std::string lines;
    for (const auto& event : events) {
        lines += vessik::RunnerProtocol::eventLine(event);
    }
    // The lines go through a file that the script copies with cat, so quotes or other special
    // characters in a message need no shell quoting.
    writeFile(mac.path("/scripted-events"), lines);
    const fs::path runner = mac.path("/usr/bin/osascript");
    fs::remove(runner);
    writeFile(runner, "#!/bin/sh\neval \"set -- $8\"\ncat '" +
                          mac.path("/scripted-events").string() + "' >> \"$7\"\nexit " +
                          std::to_string(status) + "\n");
    fs::permissions(runner, fs::perms(0755));
}

vessik::RunnerEvent event(vessik::RunnerEvent::Kind kind, std::optional<std::string> message,
                          std::optional<std::int64_t> exitCode = std::nullopt) {
    vessik::RunnerEvent result;
    result.timestamp = vessik::Date::fromUnixSeconds(1700000000);
    result.kind = kind;
    result.message = std::move(message);
    result.exitCode = exitCode;
    return result;
}

struct UninstallCase {
    std::string label;
    std::vector<vessik::RunnerEvent> events;
    int status;
    std::string result;  // the returned message, or
    // Empty means the run must succeed and its returned message is compared instead; a case can
    // therefore expect an empty message as a success.
    std::string failure; // the failure's message
};
void PrintTo(const UninstallCase& c, std::ostream* os) {
    *os << c.label;
}

class UninstallResult : public ::testing::TestWithParam<UninstallCase> {};

TEST_P(UninstallResult, IsTheRunnersLastMessage) {
    const UninstallCase& c = GetParam();
    MacRoot mac;
    useScriptedRunner(mac, c.events, c.status);
    PrivilegedBatchCoordinator coordinator(fakeBundle(mac));
    // This start value tells a run that threw from one that returned an empty message: if
    // runUninstall throws where success is expected, the comparison with "(failed)" fails.
    std::string result = "(failed)";
    const std::string failure = failureOf([&] {
        result = coordinator.runUninstall({{.path = "/Library/Audio/Plug-Ins/VST3/A.vst3"}});
    });
    if (c.failure.empty()) {
        EXPECT_EQ(result, c.result);
    } else {
        EXPECT_EQ(failure, c.failure);
    }
    EXPECT_TRUE(runFolders(mac).empty());
}

using K = vessik::RunnerEvent::Kind;
// The exit code in the completion event counts as well as the script's status: a code of 1 fails
// the run although the script left with 0. The message is the last one present, even an empty one.
// The heartbeat has none, so "Uninstall failed." is used; its bytes in the event file also keep
// the launch from reporting a failed approval.
INSTANTIATE_TEST_SUITE_P(
    Cases, UninstallResult,
    ::testing::Values(
        UninstallCase{"Success",
                      {event(K::log, "Moved a → b"), event(K::batchCompleted, "Removed 1.", 0)},
                      0,
                      "Removed 1.",
                      ""},
        UninstallCase{"CompletedWithFailureWhileTheScriptSucceeded",
                      {event(K::batchCompleted, "Refusing to remove A.vst3.", 1)},
                      0,
                      "",
                      "Refusing to remove A.vst3."},
        UninstallCase{"FailedStatusWithoutMessages",
                      {event(K::heartbeat, std::nullopt)},
                      1,
                      "",
                      "Uninstall failed."},
        UninstallCase{"ALaterLogMessageWins",
                      {event(K::batchCompleted, "Removed 1.", 0), event(K::log, "later")},
                      0,
                      "later",
                      ""},
        UninstallCase{"AnEmptyLastMessageWins",
                      {event(K::batchCompleted, "Removed 1.", 0), event(K::log, "")},
                      0,
                      "",
                      ""}),
    bramlet::test::CaseLabel());

TEST(PrivilegedBatchRun, AStopWithNoBatchInFlightWritesNothing) {
    MacRoot mac;
    PrivilegedBatchCoordinator coordinator(fakeBundle(mac));
    coordinator.requestStop();
    EXPECT_TRUE(runFolders(mac).empty());
    EXPECT_FALSE(coordinator.isRunning());
}

// Stop requests keep arriving while runs end: whenever one lands in a folder that is being
// removed, the folder must still go.
TEST(PrivilegedBatchRun, StopRequestsRacingTheEndOfRunsLeaveNoRunFolder) {
    MacRoot mac;
    useRecordingScriptRunner(mac);
    PrivilegedBatchCoordinator coordinator(fakeBundle(mac));
    // Shared by two threads, so it has to be atomic; as a plain bool it would be a data race and
    // the stopper might never see the change.
    std::atomic<bool> done = false;
    std::thread stopper([&] {
        while (!done) {
            coordinator.requestStop();
        }
    });
    int stopped = 0;
    for (int run = 0; run < 300; ++run) {
        try {
            // A stop noticed before the prompt makes runBatch return 1. Otherwise the recording
            // script runs and fails without events, which arrives as a PluginProblem. Both endings
            // are allowed, and just the first kind is counted.
            stopped += coordinator.runBatch({}, 60, [](const auto&) {}) == 1;
        } catch (const vessik::PluginProblem&) {
            // the stop came after the staging test: the prompt was raised
        }
    }
    // The flag must be set before the join, since the stopper thread loops until it sees it.
    done = true;
    stopper.join();
    // At least one of the 300 runs must have been stopped early; without this check the test could
    // pass without a stop ever taking effect.
    EXPECT_GT(stopped, 0);
    EXPECT_EQ(runFolders(mac), std::vector<std::string>{});
}

TEST(PrivilegedBatchRun, AStopDuringStagingEndsTheRunBeforeThePrompt) {
    MacRoot mac;
    useRecordingScriptRunner(mac);
    std::vector<vessik::InstallPlan> plans;
    for (const char* name : {"One", "Two", "Three"}) {
        const fs::path package = mac.home() / (std::string(name) + ".pkg");
        writeFile(package, name);
        plans.push_back(planFor(package, name));
    }
    PrivilegedBatchCoordinator coordinator(fakeBundle(mac));
    std::vector<vessik::RunnerEvent> events;
    // The stop is requested from inside the event callback, so the coordinator has to accept
    // requestStop while it is still delivering an event. A stopped run returns 1 and reports its
    // end through a completion event instead of throwing.
    const std::int32_t status = coordinator.runBatch(plans, 1800, [&](const auto& event) {
        events.push_back(event);
        coordinator.requestStop(); // on "Preparing installers…", before any copy
    });
    EXPECT_EQ(status, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, vessik::RunnerEvent::Kind::batchCompleted);
    EXPECT_EQ(events[1].message, "Stopped before anything was installed.");
    EXPECT_EQ(events[1].exitCode, 1);
    EXPECT_EQ(events[1].completedPlanIDs, std::vector<vessik::Uuid>{});
    EXPECT_EQ(events[1].planID, std::nullopt);
    // The recording script creates this folder as its first step, so its absence proves that no
    // prompt was raised.
    EXPECT_FALSE(fs::exists(mac.path("/record")));
    EXPECT_TRUE(runFolders(mac).empty());
}

TEST(PrivilegedBatchRun, AMissingHelperFailsBeforeAnythingIsMade) {
    MacRoot mac;
    useRecordingScriptRunner(mac);
    const fs::path bundle = mac.path("/Applications/Bramlet.app");
    fs::create_directories(bundle / "Contents/Helpers");
    // The file exists but has no execute permission, and that is reported as a missing helper. The
    // install message adds advice to rebuild, the uninstall message does not.
    writeFile(bundle / "Contents/Helpers/Kestrane", "not executable");
    PrivilegedBatchCoordinator coordinator(bundle);
    const std::string helper = (bundle / "Contents/Helpers/Kestrane").string();
    int events = 0;
    EXPECT_EQ(failureOf([&] { coordinator.runBatch({}, 60, [&](const auto&) { ++events; }); }),
              "Bundled install helper not found at " + helper +
                  ". Rebuild Bramlet before installing.");
    EXPECT_EQ(failureOf([&] { coordinator.runUninstall({}); }),
              "Bundled install helper not found at " + helper + ".");
    // Not even the "Preparing installers…" event is sent, so the helper check comes before the
    // first event and before the run folder.
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(runFolders(mac).empty());
    EXPECT_FALSE(fs::exists(mac.path("/record")));
}

TEST(PrivilegedLaunch, AScriptRunnerThatCannotStartIsReportedAsSuch) {
    MacRoot mac;
    fs::remove(mac.path("/usr/bin/osascript"));
    const fs::path events = mac.tmp() / "events.ndjson";
    // PrivilegedLaunch::run is called directly here, without the coordinator, so the test supplies
    // the event file itself. The failure to start must carry the system's reason, not the general
    // approval message.
    writeFile(events, "");
    EXPECT_EQ(failureOf([&] {
                  PrivilegedLaunch::run({.words = {"/x"}, .prompt = "p", .eventFile = events},
                                        [](const auto&) {});
              }),
              "Could not prompt for administrator approval: No such file or directory");
}

} // namespace
