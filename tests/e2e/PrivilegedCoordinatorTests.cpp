// The coordinator across a real privilege boundary: it runs as the unprivileged user (the driver
// program under setpriv) in a Mac root; the set-uid test build of osascript raises the simulated
// prompt and, once approved, runs the application bundle's own Kestrane as root.
#include "app/coordinator/PrivilegedBatchCoordinator.hpp"
#include "app/coordinator/PrivilegedLaunch.hpp"

#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/batch/BatchEngine.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include "tests/support/AdminPrompt.hpp"
#include "tests/support/AppBuild.hpp"
#include "tests/support/LooseBundleFixture.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/RunnerHarness.hpp"
#include "tests/support/SampleMac.hpp"
#include "tests/support/ScopedVariable.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/ToolRun.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;

// `afterMs` is the arrival time the driver reports. Tests compare it only with the time of another
// event in the same run.
struct ArrivedEvent {
    long long afterMs = 0;
    vessik::RunnerEvent event;
};

// What one run of the driver printed, taken apart: `events` keeps the order of the output, and
// `result` stays null if no result line came. `err` is there to explain a failed check.
struct DriverRun {
    std::vector<ArrivedEvent> events;
    nlohmann::json result; // {"status":…}, {"message":…} or {"error":…}
    std::string err;

    // Reduces the run to its sequence of kinds, so one comparison checks number and order
    // together, and the indexed checks after it stay in range.
    std::vector<Kind> kinds() const {
        std::vector<Kind> result;
        for (const auto& arrived : events) {
            result.push_back(arrived.event.kind);
        }
        return result;
    }
    std::optional<std::string> lastMessage() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->event.message) {
                return it->event.message;
            }
        }
        return std::nullopt;
    }
};

// A Mac root whose home and temporary folders belong to the unprivileged user, with the set-uid
// prompt in place.
class PrivilegedCoordinator : public ::testing::Test {
protected:
    // The set-uid build must be checked before anything relies on it: without it the prompt could
    // not raise the unprivileged user to root. What this process creates in the home folder does
    // not belong to that user until `chownTree` hands it over, so tests that add files there call
    // it again.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(appOsascript)) << "the build makes the set-uid prompt only as root";
        // The mask drops the file type bits. What remains must be the set-uid bit plus rwxr-xr-x,
        // so others can run the program but not write to it.
        ASSERT_EQ(statOf(appOsascript).st_mode & 07777, 04755u);
        useOsascriptBuild(mac, appOsascript);
        useTemporaryFolder(mac.tmp());
        chownTree(mac.home());
    }

    // Sets the folder that `drive` passes as TMPDIR and that `expectNoRunFolder` searches. A test
    // may call it again for another folder, but must do so before its run.
    void useTemporaryFolder(const fs::path& folder) {
        fs::create_directories(folder);
        chownTree(folder);
        tmp = folder;
    }

    // The answer to the prompt is put in place before the driver starts, as the run may ask for it
    // at any time afterwards. The driver prints one JSON object per line: those with an "event"
    // key are collected, and any other becomes the result.
    DriverRun drive(const std::vector<std::string>& arguments, const std::string& answer) {
        serveAdminPrompt(mac, answer);
        ToolRunOptions options;
        options.asNobody = true;
        options.timeoutSeconds = 240;
        // The driver runs as another user, so it is told which root, home and temporary folder to
        // use. `tmp` may differ from the Mac root's own temporary folder.
        options.extraEnvironment = {{"BRAMLET_MAC_ROOT", mac.root().string()},
                                    {"HOME", mac.home().string()},
                                    {"TMPDIR", tmp.string()}};
        const ToolRun run =
            runTool(fs::path(BRAMLET_TEST_TOOL_DIR) / "coordinator_driver", arguments, options);
        DriverRun driven;
        driven.err = run.err;
        // A fatal ASSERT cannot be used here, because it returns without a value and this method
        // returns one. Parsing therefore goes on after a failure.
        EXPECT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            // A line that is not JSON makes `parse` throw, which fails the test, so stray output
            // from the driver does not go unnoticed.
            const auto value = nlohmann::json::parse(line);
            if (!value.contains("event")) {
                driven.result = value;
                continue;
            }
            auto event = vessik::RunnerProtocol::runnerEventFromJson(value["event"]);
            driven.events.push_back({value["afterMs"].get<long long>(), std::move(event)});
        }
        return driven;
    }

    // The plans travel to the driver in a manifest file, written with the protocol's own encoder.
    // `extra` goes after the bundle and the input path, which is where a test adds `--stop-on`.
    DriverRun runBatch(const std::vector<vessik::InstallPlan>& plans, const std::string& answer,
                       const std::vector<std::string>& extra = {},
                       const fs::path& bundle = appBundle) {
        const fs::path input = mac.path("/plans.json");
        writeFile(input,
                  vessik::RunnerProtocol::manifestBytes(vessik::RunnerManifest{
                      .backupStamp = "2025-01-01 000000", .timeoutSeconds = 1800, .plans = plans}));
        std::vector<std::string> arguments{"batch", bundle.string(), input.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return drive(arguments, answer);
    }

    DriverRun runUninstall(const std::vector<vessik::UninstallManifest::Target>& targets,
                           const std::string& answer, const fs::path& bundle = appBundle) {
        // The file lies at the top of the Mac root and not in `tmp`, so it plays no part in the
        // search for leftover run folders.
        const fs::path input = mac.path("/targets.json");
        writeFile(input, vessik::RunnerProtocol::manifestBytes(vessik::UninstallManifest{
                             .backupStamp = "2025-01-01 000000", .targets = targets}));
        return drive({"uninstall", bundle.string(), input.string()}, answer);
    }

    // No run folder is left in the user's temporary folder.
    void expectNoRunFolder() const {
        for (const auto& entry : fs::directory_iterator(tmp)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with("bramlet-run-") || name.starts_with("bramlet-uninstall-"))
                << "left behind: " << entry.path();
        }
    }

    MacRoot mac;
    fs::path tmp;
};

// The fingerprint is not computed from the package and no target bundles are named. The tests
// using this plan end before an install; those that do install take theirs from `packageFor`.
vessik::InstallPlan planFor(const fs::path& package, std::string label) {
    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.label = std::move(label);
    plan.packagePath = package.string();
    plan.fingerprintHex = std::string(64, 'a');
    return plan;
}

// The first event of a batch that gets as far as staging, and also the text at which one test asks
// for a stop. It must match the coordinator's message exactly, down to the single ellipsis
// character.
const std::string preparing = "Preparing installers\u2026";

// Every word of the command holds what a shell would act on; the runner still gets each one
// whole, or it could not find its manifest and event file, and nothing in them is run.
TEST_F(PrivilegedCoordinator, TheApprovedRunReachesTheRunnerAsRootWithEveryWordIntact) {
    // The name holds an apostrophe, spaces, both forms of command substitution and a line feed.
    // The two paths inside it contain slashes, so it becomes several nested folders. If a shell
    // ever acted on the name, `ran1` or `ran2` would appear in the Mac root.
    useTemporaryFolder(mac.tmp() / ("it's a $(touch " + mac.path("/ran1").string() + ") `touch " +
                                    mac.path("/ran2").string() + "`\nfolder"));
    const DriverRun run = runBatch({}, "approve");
    EXPECT_EQ(run.result, nlohmann::json({{"status", 0}})) << run.err;
    // Even a batch without plans goes through the whole course: the coordinator's message, then
    // the runner's start and end.
    ASSERT_EQ(run.kinds(), (std::vector{Kind::log, Kind::batchStarted, Kind::batchCompleted}));
    EXPECT_EQ(run.events[0].event.message, preparing);
    EXPECT_EQ(run.events[2].event.exitCode, 0);
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{"Bramlet needs administrator "
                                                          "privileges to install 0 approved "
                                                          "plugin packages."});
    EXPECT_FALSE(fs::exists(mac.path("/ran1")));
    EXPECT_FALSE(fs::exists(mac.path("/ran2")));
    expectNoRunFolder();
}

// `faults` also selects the prompt program: when it is empty, the set-uid build answers with
// `answer`, otherwise the plain build fails as the settings say. `failure` is the complete error
// text expected from the driver.
struct AnswerCase {
    std::string label;
    std::string answer;
    std::string faults; // osascript's fault settings, "" for none
    std::string failure;
};
// GoogleTest finds this function by its name and prints a failing parameter with it; otherwise it
// would show the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.label;
}

class PrivilegedCoordinatorAnswers : public PrivilegedCoordinator,
                                     public ::testing::WithParamInterface<AnswerCase> {};

// Every case must end as an error with the exact text, after a single prompt and with its run
// folder removed. The coordinator's own message is the only event, since the runner never started.
TEST_P(PrivilegedCoordinatorAnswers, FailTheRunWithNothingInstalledAndNoRunFolder) {
    const AnswerCase& c = GetParam();
    if (!c.faults.empty()) {
        // A set-uid start obeys no fault settings: the prompt that fails so is the plain build,
        // run as the user.
        useOsascriptBuild(mac, fs::path(BRAMLET_STANDIN_DIR) / "osascript");
        mac.setFaults("osascript", c.faults, nobodyId);
    }
    const fs::path package = mac.home() / "One.pkg";
    writeFile(package, "package");
    // The package was written after `SetUp` handed over the home folder, so it has to be handed
    // over as well.
    chownTree(mac.home());
    const DriverRun run = runBatch({planFor(package, "One")}, c.answer);
    EXPECT_EQ(run.result, nlohmann::json({{"error", c.failure}}));
    EXPECT_EQ(run.kinds(), std::vector{Kind::log});
    // The prompt is raised once: a refusal or failure must not lead to a second attempt.
    EXPECT_EQ(mac.callCount("osascript"), 1);
    expectNoRunFolder();
}

// A cancelled prompt gets a message of its own, and other failures pass on the script runner's
// error text. With no such text, a general message takes its place. The chatty case writes
// 1,048,576 letters and a line feed, and expects the letters without it, so the end of the text is
// trimmed but nothing is cut off.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivilegedCoordinatorAnswers,
    ::testing::Values(
        AnswerCase{"Cancel", "cancel", "",
                   "Administrator prompt canceled. Nothing in /Library was changed."},
        AnswerCase{"Deny", "deny", "",
                   "12:103: execution error: The administrator user name or password was "
                   "incorrect. (-60005)"},
        AnswerCase{"EmptyErrorText", "approve", R"({"exitCode": 1})",
                   "Administrator approval failed."},
        // More error output than a pipe holds: read while the script runner writes it.
        AnswerCase{
            "ChattyErrorText", "approve",
            nlohmann::json({{"exitCode", 3}, {"stderr", std::string(1 << 20, 'e') + "\n"}}).dump(),
            std::string(1 << 20, 'e')}),
    CaseLabel());

TEST_F(PrivilegedCoordinator, AStopWhileStagingRaisesNoPrompt) {
    std::vector<vessik::InstallPlan> plans;
    for (const char* name : {"One", "Two", "Three"}) {
        const fs::path package = mac.home() / (std::string(name) + ".pkg");
        // At 16 MiB each, the three packages keep staging busy for a while, so that the stop comes
        // before the prompt would.
        writeFile(package, std::string(16 << 20, 'p'));
        plans.push_back(planFor(package, name));
    }
    chownTree(mac.home());
    // The text after `--stop-on` picks the event at which the driver asks for the stop. Here it is
    // the first one, sent before any prompt.
    const DriverRun run = runBatch(plans, "approve", {"--stop-on", preparing});
    // A stop is an ordinary end with status 1, not an error, and it is still closed by a completed
    // event.
    EXPECT_EQ(run.result, nlohmann::json({{"status", 1}})) << run.err;
    ASSERT_EQ(run.kinds(), (std::vector{Kind::log, Kind::batchCompleted}));
    EXPECT_EQ(run.events[1].event.message, "Stopped before anything was installed.");
    EXPECT_EQ(run.events[1].event.exitCode, 1);
    EXPECT_EQ(run.events[1].event.completedPlanIDs, std::vector<vessik::Uuid>{});
    // The answer on offer was to approve, so a prompt raised by mistake would have gone through.
    // Both the call count and the list of prompts must show that there was none.
    EXPECT_EQ(mac.callCount("osascript"), 0);
    EXPECT_TRUE(shownPrompts(mac).empty());
    expectNoRunFolder();
}

TEST_F(PrivilegedCoordinator, AMissingHelperFailsBothRunsBeforeAnything) {
    const fs::path bundle = mac.home() / "Bramlet.app";
    // The bundle has its program folder but no `Contents/Helpers`, so the lookup of the helper is
    // what fails.
    fs::create_directories(bundle / "Contents/MacOS");
    chownTree(mac.home());
    const std::string helper = (bundle / "Contents/Helpers/Kestrane").string();
    const DriverRun batch = runBatch({}, "approve", {}, bundle);
    // The two runs word the failure differently: the batch adds advice to rebuild, and the
    // uninstall ends after the path.
    EXPECT_EQ(batch.result,
              nlohmann::json({{"error", "Bundled install helper not found at " + helper +
                                            ". Rebuild Bramlet before installing."}}));
    // Not even the preparing message was sent, so the helper is looked for before staging begins.
    EXPECT_TRUE(batch.events.empty());
    const DriverRun uninstall = runUninstall({}, "approve", bundle);
    EXPECT_EQ(uninstall.result,
              nlohmann::json({{"error", "Bundled install helper not found at " + helper + "."}}));
    EXPECT_EQ(mac.callCount("osascript"), 0);
    expectNoRunFolder();
}

// What the runner says last is the result of an uninstall, success or failure.
TEST_F(PrivilegedCoordinator, AnUninstallReturnsTheRunnersLastMessage) {
    const fs::path bundle = mac.path("/Library/Audio/Plug-Ins/Components/Old Synth.component");
    // The bundle is given to root, user id 0, unlike the bundles in the home folder, so the
    // unprivileged user could not remove it without the approved run.
    writePluginBundle(bundle, "1.0.0", 0);
    const DriverRun run = runUninstall({{.path = bundle.string()}}, "approve");
    ASSERT_TRUE(run.result.contains("message")) << run.result << run.err;
    const std::string message = run.result["message"];
    const std::string start = "Removed 1 plugin bundle (backed up to ";
    ASSERT_TRUE(message.starts_with(start)) << message;
    // The backup folder's name is not known beforehand, so it is taken from the message by cutting
    // off the fixed start and the two characters after the path.
    const fs::path backup = message.substr(start.size(), message.size() - start.size() - 2);
    EXPECT_EQ(backup.parent_path(), mac.path("/Library/Audio/Plug-In Backups"));
    EXPECT_FALSE(fs::exists(bundle));
    // Within the backup, bundles are sorted by format, and each keeps its own name.
    EXPECT_TRUE(fs::is_directory(backup / "AU/Old Synth.component"));
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{"Bramlet needs administrator "
                                                          "privileges to remove 1 system plugin "
                                                          "bundle."});
    expectNoRunFolder();
}

TEST_F(PrivilegedCoordinator, AFailedUninstallFailsWithTheRunnersLastMessage) {
    // Nothing is created at this path. The prompt is approved and the runner starts, so the error
    // checked below is the runner's own and has passed through the coordinator unchanged.
    const fs::path bundle = mac.path("/Library/Audio/Plug-Ins/Components/Gone.component");
    const DriverRun run = runUninstall({{.path = bundle.string()}}, "approve");
    EXPECT_EQ(run.result,
              nlohmann::json({{"error", "Plugin bundle not found: " + bundle.string()}}))
        << run.err;
    expectNoRunFolder();
}

// Package and plan are made from the same name and version, so the plan's target describes what
// the package really installs. The file lands in the home folder, so a caller must run `chownTree`
// after its last call.
vessik::InstallPlan packageFor(const MacRoot& mac, const std::string& name,
                               const std::string& version) {
    const fs::path package = mac.home() / "Downloads" / (name + ".pkg");
    writePluginPackage(package, name + ".vst3", version);
    return packagePlan(package, name, {vst3Target(mac, name + ".vst3", version)});
}

fs::path installedVST3(const MacRoot& mac, const std::string& name) {
    return mac.path("/Library/Audio/Plug-Ins/VST3/" + name + ".vst3");
}

TEST_F(PrivilegedCoordinator, AnApprovedBatchInstallsPackagesAndALooseBundleAsRoot) {
    // Each installer takes a while, so the events of the first plan must arrive while the
    // runner is still at work on the later ones.
    mac.setFaults("installer", R"({"delayMs": 1200})");
    const auto synth = packageFor(mac, "Synth", "1.2.0");
    const auto echo = packageFor(mac, "Echo", "2.1.0");
    const fs::path lite = mac.home() / "Drops/Bass Lite.vst3";
    // The loose bundle starts out owned by the unprivileged user, which gives the ownership check
    // after the install its meaning.
    writePluginBundle(lite, "1.0.0", nobodyId);
    const auto loose = looseBundlePlan(lite, vessik::PlugInFormat::vst3, "1.0.0");
    chownTree(mac.home());

    const DriverRun run = runBatch({synth, echo, loose}, "approve");
    EXPECT_EQ(run.result, nlohmann::json({{"status", 0}})) << run.err;
    // Only a lower bound, because the exact number of the runner's log events is not fixed here.
    ASSERT_GE(run.events.size(), 8u);
    EXPECT_EQ(run.events.front().event.message, preparing);
    EXPECT_EQ(run.events[1].event.kind, Kind::batchStarted);
    std::vector<vessik::Uuid> succeeded;
    // -1 means that no plan has succeeded yet, so the check in the loop keeps the first time and
    // ignores later ones.
    long long firstSuccessMs = -1;
    for (const auto& arrived : run.events) {
        if (arrived.event.kind == Kind::planSucceeded) {
            succeeded.push_back(*arrived.event.planID);
            if (firstSuccessMs < 0) {
                firstSuccessMs = arrived.afterMs;
            }
        }
    }
    EXPECT_EQ(succeeded, (std::vector{synth.id, echo.id, loose.id}));
    const auto& last = run.events.back();
    EXPECT_EQ(last.event.kind, Kind::batchCompleted);
    EXPECT_EQ(last.event.exitCode, 0);
    EXPECT_EQ(last.event.completedPlanIDs, (std::vector{synth.id, echo.id, loose.id}));
    // After the first success the second installer alone still takes 1200 ms, so events passed on
    // as they happen leave a gap well over 500 ms. If they were all handed over at the end, the
    // gap would be close to zero.
    EXPECT_LT(firstSuccessMs, last.afterMs - 500);

    EXPECT_EQ(versionOf(installedVST3(mac, "Synth")), "1.2.0");
    EXPECT_EQ(versionOf(installedVST3(mac, "Echo")), "2.1.0");
    EXPECT_EQ(versionOf(installedVST3(mac, "Bass Lite")), "1.0.0");
    RunnerHarness::expectOwnedByRoot(installedVST3(mac, "Synth"));
    // The copy must belong to root although its source did not, so the ownership is set during the
    // install and not carried over.
    RunnerHarness::expectOwnedByRoot(installedVST3(mac, "Bass Lite"));
    // The prompt counts plans, so the loose bundle is included among the three packages.
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{"Bramlet needs administrator "
                                                          "privileges to install 3 approved "
                                                          "plugin packages."});
    expectNoRunFolder();
}

// The sample Mac's installers as the preview plans them (a package, one from a ZIP archive and
// one from a disk image, and the image's loose bundle), installed in one approved run.
TEST_F(PrivilegedCoordinator, TheSampleMacsPlansInstallAsReviewed) {
    const fs::path installers = SampleMac::build(mac);
    chownTree(mac.home());
    // The session lives until the end of the test, so whatever the preview opened in it is still
    // there while the plans are installed.
    vessik::ArchiveSession session;
    const vessik::BatchPreview preview = vessik::BatchEngine::buildPreview(
        {installers / SampleMac::synthPackage, installers / SampleMac::echoZip,
         installers / SampleMac::bassImage},
        {}, {vessik::PlugInFormat::au, vessik::PlugInFormat::vst3, vessik::PlugInFormat::vst2},
        session);
    // Three files give four plans, because the disk image contributes both a package and a loose
    // bundle.
    ASSERT_EQ(preview.plans.size(), 4u);

    const DriverRun run = runBatch(preview.plans, "approve");
    EXPECT_EQ(run.result, nlohmann::json({{"status", 0}})) << run.err;
    // `back()` on an empty vector is undefined behaviour, so the test has to end here if no event
    // arrived.
    ASSERT_FALSE(run.events.empty());
    std::vector<vessik::Uuid> expected;
    for (const auto& plan : preview.plans) {
        expected.push_back(plan.id);
        for (const auto& target : plan.bundles) {
            // A target without a choice counts as selected; only those explicitly turned off are
            // left out of the check.
            if (target.selected.value_or(true)) {
                EXPECT_EQ(versionOf(target.path), target.targetVersion) << target.path;
            }
        }
    }
    EXPECT_EQ(run.events.back().event.completedPlanIDs, expected);
    expectNoRunFolder();
}

TEST_F(PrivilegedCoordinator, AStopDuringTheSecondOfThreePackagesEndsAfterIt) {
    // The delay keeps the second installer at work long enough for the stop to reach the runner
    // before the third package begins.
    mac.setFaults("installer", R"({"delayMs": 1500})");
    const auto one = packageFor(mac, "One", "1.0.0");
    const auto two = packageFor(mac, "Two", "1.0.0");
    const auto three = packageFor(mac, "Three", "1.0.0");
    chownTree(mac.home());

    // "[2/3]" is part of the runner's progress text for the second plan, so the stop is asked for
    // once that plan is under way.
    const DriverRun run = runBatch({one, two, three}, "approve", {"--stop-on", "[2/3]"});
    EXPECT_EQ(run.result, nlohmann::json({{"status", 1}})) << run.err;
    ASSERT_FALSE(run.events.empty());
    const auto& last = run.events.back().event;
    EXPECT_EQ(last.kind, Kind::batchCompleted);
    EXPECT_EQ(last.exitCode, 1);
    // The second plan counts as completed: a stop takes effect between packages and does not
    // interrupt the one being installed. The status is 1 all the same, since the batch did not
    // reach its end.
    EXPECT_EQ(last.completedPlanIDs, (std::vector{one.id, two.id}));
    EXPECT_EQ(versionOf(installedVST3(mac, "One")), "1.0.0");
    EXPECT_EQ(versionOf(installedVST3(mac, "Two")), "1.0.0");
    EXPECT_FALSE(fs::exists(installedVST3(mac, "Three")));
    expectNoRunFolder();
}

TEST(ApplicationBundle, TheHelperAndResourcesAreWhereTheProgramLooks) {
    EXPECT_EQ(bramlet::PrivilegedBatchCoordinator::helperIn(appBundle),
              appBundle / "Contents/Helpers/Kestrane");
    // `access` returns 0 on success. With X_OK it asks for permission to execute, so a helper
    // copied without its execute bits fails here.
    EXPECT_EQ(::access((appBundle / "Contents/Helpers/Kestrane").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::is_regular_file(appBundle / "Contents/Info.plist"));
    EXPECT_TRUE(
        fs::is_regular_file(appBundle / "Contents/Resources/Vessik_Vessik.bundle/vendors.json"));
}

// The tail as the application follows a runner: lines arrive cut at odd bytes with pauses in
// between, with empty and undecodable lines among them, and the last one never gets its line
// feed. The plain prompt stand-in runs the writer as root, as this test does.
TEST(PrivilegedEventTail, DeliversEveryCompleteEventOnceAndInOrderWhileTheWriterGoesOn) {
    MacRoot mac;
    const fs::path events = mac.tmp() / "events.ndjson";
    // The file exists and is empty before the run starts, so following it begins at the first byte
    // the writer appends.
    writeFile(events, "");
    // `eventLine` ends with the line feed. The pieces below rely on that when they cut off the
    // last character to leave a line unfinished.
    auto line = [](std::string message) {
        vessik::RunnerEvent event;
        event.timestamp = vessik::Date::fromUnixSeconds(1700000000);
        event.message = std::move(message);
        return vessik::RunnerProtocol::eventLine(event);
    };
    // These messages reach the writer as words of the approved command, so shell syntax in them
    // tests the quoting too. A file named `ran` in the Mac root would show that something was run.
    const std::string firstMessage = "first it's $(touch " + mac.path("/ran").string() + ")";
    const std::string secondMessage = "second `touch " + mac.path("/ran").string() + "`";
    const std::string first = line(firstMessage);
    const std::string second = line(secondMessage);
    const std::string third = line("third");
    const std::string fourth = line("fourth");
    const std::string last = line("never finished");
    // After the program and the event file, the words come in pairs: a text to append and the
    // milliseconds to wait after it. The first event arrives in three pieces, cut after bytes 7
    // and 8. The second is complete except for its line feed, which follows 700 ms later, so it
    // must neither be lost nor delivered twice. Between them lie a line that is no JSON, an object
    // that is no full event and bytes that are not valid UTF-8.
    std::vector<std::string> words = {
        (fs::path(BRAMLET_TEST_TOOL_DIR) / "event_appender").string(),
        events.string(),
        first.substr(0, 7),
        "300",
        first.substr(7, 1),
        "250",
        first.substr(8) + "\n",
        "0", // an empty line right after the first event
        "not json at all\n{\"kind\":\"log\"",
        "250",
        "}\n\xff\xfe\n" + second.substr(0, second.size() - 1),
        "700",
        "\n" + third + fourth,
        "300",
        last.substr(0, last.size() - 1),
        "0",
    };
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> delivered;
    const auto start = std::chrono::steady_clock::now();
    // The prompt takes its answer from this variable, which is set only for the length of the
    // test.
    const bramlet::test::ScopedVariable answer(adminAnswerVariable, "approve");
    const std::int32_t status =
        PrivilegedLaunch::run({.words = words, .prompt = "prompt", .eventFile = events},
                              [&](const vessik::RunnerEvent& event) {
                                  // An event without a message is recorded as "(none)", so an
                                  // unexpected delivery, such as one from the bare
                                  // `{"kind":"log"}` line, shows up in the comparison instead of
                                  // vanishing.
                                  delivered.emplace_back(event.message.value_or("(none)"),
                                                         std::chrono::steady_clock::now());
                              });
    const auto end = std::chrono::steady_clock::now();
    EXPECT_EQ(status, 0);
    std::vector<std::string> messages;
    for (const auto& [message, at] : delivered) {
        messages.push_back(message);
    }
    // The unfinished last line is missing from the list: without its line feed it does not count
    // as an event, even after the writer has ended.
    EXPECT_EQ(messages, (std::vector<std::string>{firstMessage, secondMessage, "third", "fourth"}));
    // The first event arrived while over a second of the writer's pauses still lay ahead.
    ASSERT_FALSE(delivered.empty());
    // The first event is complete after 300 + 250 ms, and 250 + 700 + 300 = 1250 ms of pauses
    // follow it. Asking for a lead of 600 ms leaves room for a slow machine, yet fails if delivery
    // waits for the writer to end.
    EXPECT_LT(delivered.front().second - start, end - start - std::chrono::milliseconds(600));
    EXPECT_FALSE(fs::exists(mac.path("/ran")));
}

} // namespace
} // namespace bramlet::test
