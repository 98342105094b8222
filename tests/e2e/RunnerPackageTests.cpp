// Packages through the built runner: the re-check against the review, the installer with its
// choice changes, its echoed output, the restart request and the verification on disk.
#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Versioning.hpp"

#include "tests/support/PackageBuilder.hpp"
#include "tests/support/RunnerHarness.hpp"
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;

// The installer stand-in's calls, each its argument list.
std::vector<std::vector<std::string>> installerCalls(const MacRoot& mac) {
    std::vector<std::vector<std::string>> calls;
    // The log has one JSON array per line with the tool's name first. Other tools write to it as
    // well, so lines are filtered by that name.
    std::istringstream lines(mac.callLog());
    std::string line;
    while (std::getline(lines, line)) {
        const auto call = nlohmann::json::parse(line);
        if (call[0] == "installer") {
            // Starting at begin() + 1 drops the name: ["installer","-pkg","x"] becomes
            // {"-pkg","x"}. That is why the tests find "-pkg" at index 0.
            calls.push_back(std::vector<std::string>(call.begin() + 1, call.end()));
        }
    }
    return calls;
}

// Keeps the order of the events. An event without a message gives an empty string, so the size of
// the result still counts the events of that kind.
std::vector<std::string> messagesOf(const std::vector<vessik::RunnerEvent>& events, Kind kind) {
    std::vector<std::string> messages;
    for (const auto& event : events) {
        if (event.kind == kind) {
            messages.push_back(event.message.value_or(""));
        }
    }
    return messages;
}

// GoogleTest builds a new fixture for each test, so packages, call log and events start afresh
// every time. Tests lay out their files through the harness first and run the installation
// afterwards.
class RunnerPackages : public ::testing::Test {
protected:
    fs::path downloads() const { return run.mac().home() / "Downloads"; }

    // Writes the package and then describes it, so plan and file agree when the test gets them.
    // "Synth" gives Synth.pkg in Downloads, holding Synth.vst3. A test that wants a mismatch has
    // to alter one of the two afterwards.
    vessik::InstallPlan synthPlan(std::string_view name = "Synth",
                                  std::string_view version = "1.2.0", bool restart = false) {
        const fs::path package = downloads() / (std::string(name) + ".pkg");
        writePluginPackage(package, std::string(name) + ".vst3", version, restart);
        return packagePlan(package, std::string(name),
                           {vst3Target(run.mac(), std::string(name) + ".vst3", version)});
    }

    fs::path installed(std::string_view name) const {
        return run.mac().path("/Library/Audio/Plug-Ins/VST3/" + std::string(name) + ".vst3");
    }

    // Runs after failed tests as well. Everything below the Mac root's /Library must belong to
    // root by then, so files planted for the user go into the home folder's own Library instead.
    void TearDown() override {
        run.expectNoRunnerLeftovers();
        RunnerHarness::expectOwnedByRoot(run.mac().path("/Library"));
    }

    RunnerHarness run{"nobody"}; // the home of the test user, as the runner finds it
};

TEST_F(RunnerPackages, InstallsTheCheckedCopyAndVerifiesIt) {
    const auto plan = synthPlan();
    const ToolRun result = run.runInstall(run.writeManifest(manifestWith({plan})));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");

    const auto events = run.events();
    // Four is the least a successful plan can give: batch start, plan start, plan result and batch
    // end. Without this check the index two from the end could run below zero.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].message, "Starting 1 installation\u2026");
    EXPECT_EQ(events[1].message, "[1/1] Synth");
    const auto logs = messagesOf(events, Kind::log);
    ASSERT_FALSE(logs.empty());
    // Output of the installer is indented by four spaces, which sets it apart from the runner's
    // own sentences.
    for (const auto& line : logs) {
        EXPECT_TRUE(line.starts_with("    installer: ")) << line;
    }
    // The plan's result comes directly before the closing event. Counting from the end keeps this
    // right however many log lines lie between.
    const auto& succeeded = events[events.size() - 2];
    EXPECT_EQ(succeeded.kind, Kind::planSucceeded);
    EXPECT_EQ(succeeded.message, "Verified 1 plugin version.");
    EXPECT_EQ(succeeded.verifiedCount, 1);
    EXPECT_EQ(succeeded.unconfirmedFindings, std::vector<vessik::Finding>{});
    EXPECT_EQ(succeeded.requiresRestart, false);
    EXPECT_EQ(succeeded.index, 1);
    EXPECT_EQ(events.back().message, "Completed 1 package.");
    EXPECT_EQ(events.back().completedPlanIDs, std::vector<vessik::Uuid>{plan.id});

    // Read from the disk, so the version is confirmed independently of what the events claim.
    EXPECT_EQ(vessik::Versioning::infoPlistValue(installed("Synth"), "CFBundleShortVersionString"),
              "1.2.0");
    RunnerHarness::expectOwnedByRoot(installed("Synth"));
    // The installer was handed root's own copy, never the user's file.
    const auto calls = installerCalls(run.mac());
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 4u);
    EXPECT_EQ(calls[0][0], "-pkg");
    EXPECT_TRUE(calls[0][1].starts_with(run.mac().path("/private/var/folders/zz/root/T").string()))
        << calls[0][1];
    // The copy keeps the name of the original although it lies in another folder.
    EXPECT_EQ(fs::path(calls[0][1]).filename(), "Synth.pkg");
    EXPECT_EQ(calls[0][2], "-target");
    // The target stays "/" even here, where the bundle lands below the Mac root.
    EXPECT_EQ(calls[0][3], "/");
}

// On a Mac root's temporary folder lies under /var, a link to private/var: a link on the way to
// the Mac root stands for it, and root's folder is still found safe and used.
TEST_F(RunnerPackages, AMacRootReachedThroughALinkKeepsRootsTemporaryFolderUsable) {
    const auto plan = synthPlan();
    // Text is appended to the path, so the link lies beside the Mac root and not inside it.
    const fs::path link = run.mac().root().string() + "-link";
    makeLink(link, run.mac().root(), 0, 0);
    const ToolRun result =
        run.runInstall(run.writeManifest(manifestWith({plan})), {.macRootAs = link});
    std::error_code ignored;
    // Removed before the checks, since a failed ASSERT below would end the test and leave the link
    // behind. The overload with an error code does not throw if the removal fails.
    fs::remove(link, ignored);
    EXPECT_EQ(result.status, 0) << run.eventBytes();
    EXPECT_EQ(run.events().back().message, "Completed 1 package.");
    const auto calls = installerCalls(run.mac());
    ASSERT_EQ(calls.size(), 1u);
    // The expected prefix is the real root and not the link the runner was given, so this also
    // shows that the path was resolved before it was used.
    EXPECT_TRUE(calls[0][1].starts_with(run.mac().path("/private/var/folders/zz/root/T").string()))
        << calls[0][1];
    EXPECT_TRUE(fs::exists(installed("Synth")));
}

// Resolving the folder never lends a user's folder root's trust: where root's temporary folder
// leads to one, its real path is refused and nothing is installed.
TEST_F(RunnerPackages, RootsTemporaryFolderLeadingToAUsersFolderIsRefused) {
    const auto plan = synthPlan();
    const fs::path rootTemporary = run.mac().path("/private/var/folders/zz/root/T");
    const fs::path usersFolder = run.mac().tmp() / "taken";
    makeFolder(usersFolder, 0700);
    // The parent folder and the link both belong to root. What the link leads to is the only thing
    // left to object to.
    makeFolder(rootTemporary.parent_path(), 0755, 0, 0);
    makeLink(rootTemporary, usersFolder, 0, 0);
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 1);
    // The message names the folder at the end of the link, which shows that the resolved path was
    // the one judged.
    EXPECT_EQ(messagesOf(run.events(), Kind::planFailed),
              std::vector<std::string>{"The runner's temporary folder " + usersFolder.string() +
                                       " is not safe to use. Nothing was installed."});
    EXPECT_EQ(run.mac().callCount("installer"), 0);
    // The refusal has to come before the package is copied, so not even a temporary file may turn
    // up here.
    EXPECT_TRUE(fs::is_empty(usersFolder));
    fs::remove(rootTemporary);
}

// Bundle paths of a forged manifest outside the plug-in folders are never looked at as root:
// whether a root-only file exists, or a root-only bundle's version, must not show in the events.
TEST_F(RunnerPackages, PathsOutsideThePlugInFoldersAreNotVerified) {
    auto plan = synthPlan();
    const fs::path rootsOnly = run.mac().path("/private/var/root");
    makeFolder(rootsOnly, 0700, 0, 0);
    const fs::path secret = rootsOnly / "Secret.vst3";
    // The planted version equals the 7.7 the targets below expect. If the runner did read this
    // file, the bundle would count as verified and the expected message would not come out.
    makeFile(secret / "Contents" / "Info.plist", 0600, 0, 0,
             "<plist><dict><key>CFBundleShortVersionString</key><string>7.7</string></dict>"
             "</plist>");
    // A link in the user's own plug-in folder that leads to root's bundle.
    const fs::path userVST3 = run.mac().home() / "Library/Audio/Plug-Ins/VST3";
    makeFolder(userVST3, 0755);
    makeLink(userVST3 / "Linked.vst3", secret);
    // Builds targets that differ only in path and selection, so a difference in the outcome can
    // come only from those two.
    const auto outside = [](const std::string& path, std::optional<bool> selected) {
        return vessik::BundleTarget{.path = path,
                                    .format = vessik::PlugInFormat::vst3,
                                    .targetVersion = "7.7",
                                    .selected = selected};
    };
    plan.bundles.push_back(outside("/etc/shadow", true));
    plan.bundles.push_back(outside((rootsOnly / "Missing.vst3").string(), true));
    plan.bundles.push_back(outside(secret.string(), std::nullopt));
    plan.bundles.push_back(outside((userVST3 / "Linked.vst3").string(), std::nullopt));
    // Four steps up from VST3 lead through Plug-Ins, Audio and Library to the Mac root, and from
    // there down to root's bundle. The text begins with a plug-in folder, so a comparison of
    // prefixes alone would let it through.
    plan.bundles.push_back(
        outside(run.mac()
                    .path("/Library/Audio/Plug-Ins/VST3/../../../../private/var/root/"
                          "Secret.vst3")
                    .string(),
                std::nullopt));
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 1);
    // The wording is the same for a file that is there, one that is missing and one behind a link.
    // A difference would tell the user which of root's files exist.
    const std::string notVerified = " expected 7.7, not verified (outside the plug-in folders)";
    // The failures stand in the order of the plan's bundles. Synth itself is missing from the list
    // because its version was confirmed.
    EXPECT_EQ(messagesOf(run.events(), Kind::planFailed),
              std::vector<std::string>{"Installer finished but verification failed \u2014 shadow" +
                                       notVerified + " / Missing.vst3" + notVerified +
                                       " / Secret.vst3" + notVerified + " / Linked.vst3" +
                                       notVerified + " / Secret.vst3" + notVerified});
    // Verification comes after the installer, so a failed plan does not undo what was installed.
    EXPECT_TRUE(fs::exists(installed("Synth")));
    fs::remove(userVST3 / "Linked.vst3");
}

// The plug-in folders of the manifest's owner are verified like the system's.
TEST_F(RunnerPackages, BundlesInTheOwnersPlugInFoldersAreVerified) {
    auto plan = synthPlan();
    // This bundle is not part of the package. It is put in place beforehand, so the runner can
    // confirm it only by looking in the owner's folder.
    const fs::path mine = run.mac().home() / "Library/Audio/Plug-Ins/VST3/Mine.vst3";
    makeFile(mine / "Contents" / "Info.plist", 0644, nobodyId, nobodyId,
             "<plist><dict><key>CFBundleShortVersionString</key><string>3.0</string></dict>"
             "</plist>");
    plan.bundles.push_back(vessik::BundleTarget{.path = mine.string(),
                                                .format = vessik::PlugInFormat::vst3,
                                                .targetVersion = "3.0",
                                                .selected = true});
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 0)
        << run.eventBytes();
    // Two: Synth from the package and Mine from the home folder. The index -2 picks the event
    // before the closing one.
    EXPECT_EQ(run.events().end()[-2].verifiedCount, 2);
}

TEST_F(RunnerPackages, ChoiceIdentifiersBecomeSelectedChoiceChanges) {
    auto plan = synthPlan();
    plan.choiceIDs = {"vst3"};
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 0);
    const auto calls = installerCalls(run.mac());
    ASSERT_EQ(calls.size(), 1u);
    // The four usual arguments plus the option and its file. The count is checked first because
    // indices 4 and 5 are read below.
    ASSERT_EQ(calls[0].size(), 6u);
    EXPECT_EQ(calls[0][4], "-applyChoiceChangesXML");
    EXPECT_EQ(fs::path(calls[0][5]).filename(), "choices.plist");
    EXPECT_TRUE(
        fs::path(calls[0][5]).parent_path().filename().string().starts_with("bramlet-choices-"));
    EXPECT_TRUE(fs::exists(installed("Synth")));
}

TEST_F(RunnerPackages, DeselectingTheOnlyChoiceInstallsNothingAndFailsVerification) {
    auto plan = synthPlan();
    plan.choiceSettings = {{.id = "vst3", .selected = false}};
    // The installer has nothing to install but does not fail, so the exit status of 1 comes from
    // the verification, which finds no bundle.
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 1);
    EXPECT_FALSE(fs::exists(installed("Synth")));
    const auto failed = messagesOf(run.events(), Kind::planFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].starts_with("Installer finished but verification failed \u2014 "))
        << failed[0];
}

struct RecheckCase {
    std::string label;
    // Called after the plan and its package were made, and free to alter either. The plan is
    // passed by reference, so changes reach the manifest written afterwards.
    std::function<void(vessik::InstallPlan&, const fs::path& downloads)> change;
    // Compared as a prefix, because a message may go on with the output of a tool.
    std::string message;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one RunnerPackages already has.
class RunnerPackageRecheck : public RunnerPackages,
                             public ::testing::WithParamInterface<RecheckCase> {};

TEST_P(RunnerPackageRecheck, RefusesBeforeTheInstallerRuns) {
    auto plan = synthPlan();
    // The change comes before the manifest is written, so the digest covers the altered plan. The
    // run therefore gets past the manifest and fails at the package.
    GetParam().change(plan, downloads());
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 1);
    const auto events = run.events();
    // The exact list also proves that there was no log event, and it guards the fixed indices 2
    // and 3 used below.
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::planStarted, Kind::planFailed,
                                          Kind::batchCompleted}));
    ASSERT_TRUE(events[2].message.has_value());
    EXPECT_TRUE(events[2].message->starts_with(GetParam().message)) << *events[2].message;
    // The closing event repeats the plan's own reason after "Stopped", so someone who reads only
    // the last line still learns the cause.
    EXPECT_EQ(events[3].message, "Stopped \u2014 " + *events[2].message);
    EXPECT_EQ(run.mac().callCount("installer"), 0);
    EXPECT_FALSE(fs::exists(installed("Synth")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerPackageRecheck,
    ::testing::Values(
        RecheckCase{"OtherFingerprint",
                    [](vessik::InstallPlan& plan, const fs::path&) {
                        plan.fingerprintHex = std::string(64, 'f');
                    },
                    "Package changed since review. Run a fresh preview."},
        RecheckCase{"ReplacedAfterReview",
                    [](vessik::InstallPlan& plan, const fs::path&) {
                        // The file is rewritten at the same path while the plan keeps the
                        // fingerprint of the old one.
                        writePluginPackage(plan.packagePath, "Synth.vst3", "9.9.9");
                    },
                    "Package changed since review. Run a fresh preview."},
        // A link to a byte-identical file is still no longer the file that was reviewed.
        RecheckCase{"LinkToAnIdenticalFile",
                    [](vessik::InstallPlan& plan, const fs::path& downloads) {
                        const fs::path twin = downloads / "twin.pkg";
                        // The twin has the same bytes and so the same hash. Only a check of the
                        // link itself can tell the two apart.
                        fs::copy_file(plan.packagePath, twin);
                        fs::remove(plan.packagePath);
                        makeLink(plan.packagePath, twin);
                    },
                    "Package changed since review. Run a fresh preview."},
        // The whole length unallocated: a copy would fill root's disk before the hash said no.
        RecheckCase{"SparsePackage",
                    [](vessik::InstallPlan& plan, const fs::path&) {
                        // Cutting the file to nothing first frees its blocks. Growing it straight
                        // away would keep them, and the message could not say 0 bytes. The new
                        // length is 2,147,483,648 bytes, shown as 2.15 GB.
                        fs::resize_file(plan.packagePath, 0);
                        fs::resize_file(plan.packagePath, 2ull << 30);
                    },
                    "Synth.pkg is a sparse file (0 bytes of its 2.15 GB on disk), which no "
                    "installer package is. Nothing was installed."},
        RecheckCase{"ChoiceFileWithoutSettings",
                    [](vessik::InstallPlan& plan, const fs::path& downloads) {
                        // Only the path is set: the case adds no choice settings and creates no
                        // such file.
                        plan.choiceChangesPlistPath = (downloads / "choices.plist").string();
                    },
                    "Choice selection is missing. Run a fresh preview."},
        RecheckCase{"Unsigned",
                    [](vessik::InstallPlan& plan, const fs::path&) {
                        PackageSpec spec;
                        spec.components = {pluginComponent("com.maker.Synth.vst3",
                                                           "/Library/Audio/Plug-Ins/VST3",
                                                           "Synth.vst3", "1.2.0")};
                        spec.signer = nullptr;
                        writePackage(plan.packagePath, spec);
                        // Hashed again after the rewrite, so that the fingerprint fits. Without
                        // this the run would stop at the changed package and never reach the
                        // signature check.
                        plan.fingerprintHex = vessik::Hashing::contentHash(plan.packagePath);
                    },
                    "pkgutil failed (1) \u2014 "}),
    CaseLabel{});

TEST_F(RunnerPackages, SwappingThePackageAfterTheCheckChangesNothingInstalled) {
    const auto plan = synthPlan();
    // The installer waits before it reads its package: time for the user to swap the original.
    run.mac().setFaults("installer", R"({"delayMs": 1500})");
    StartedRunner runner = run.startInstall(run.writeManifest(manifestWith({plan})));
    // The plan's start alone does not show that the copy was made and checked. The second wait
    // therefore looks at the call log and ignores the event it is handed, so the swap falls within
    // the installer's delay.
    ASSERT_TRUE(waitForEvent(run, [](const auto& e) { return e.kind == Kind::planStarted; }));
    ASSERT_TRUE(
        waitForEvent(run, [&](const auto&) { return run.mac().callCount("installer") == 1; }));
    // Another version number makes a wrong read visible: had the installer used the user's file,
    // the bundle would show 6.6.6.
    writePluginPackage(plan.packagePath, "Synth.vst3", "6.6.6");
    EXPECT_EQ(runner.wait(), 0);
    EXPECT_EQ(vessik::Versioning::infoPlistValue(installed("Synth"), "CFBundleShortVersionString"),
              "1.2.0");
    EXPECT_EQ(run.events().back().message, "Completed 1 package.");
}

TEST_F(RunnerPackages, EchoesTheLastFortyLinesThenReportsTheStatus) {
    const auto plan = synthPlan();
    std::string output;
    for (int line = 1; line <= 100; ++line) {
        // A blank line follows each step, which makes 200 lines in all. If blank ones counted, the
        // last forty would begin at step 81; since they are skipped, they begin at step 61.
        output += "step " + std::to_string(line) + "\n\n";
    }
    // dump() escapes the line breaks in the output, which a JSON string may not hold as they are.
    run.mac().setFaults("installer", nlohmann::json{{"exitCode", 1}, {"stdout", output}}.dump());
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 1);
    const auto events = run.events();
    const auto logs = messagesOf(events, Kind::log);
    ASSERT_EQ(logs.size(), 40u);
    EXPECT_EQ(logs.front(), "    step 61");
    EXPECT_EQ(logs.back(), "    step 100");
    for (const auto& event : events) {
        if (event.kind == Kind::log) {
            EXPECT_EQ(event.planID, plan.id);
            // A log line names its plan but has no position in the batch, unlike the plan's
            // result, which carries an index.
            EXPECT_FALSE(event.index || event.total);
        }
    }
    EXPECT_EQ(messagesOf(events, Kind::planFailed),
              std::vector<std::string>{
                  "installer failed (1). Details are above and in /var/log/install.log"});
}

TEST_F(RunnerPackages, NoticesARestartRequest) {
    // The last argument goes into the package and not into a field set by this test, so the runner
    // has to learn of the restart while installing.
    const auto plan = synthPlan("Synth", "1.2.0", true);
    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 0);
    const auto events = run.events();
    EXPECT_EQ(events[events.size() - 2].kind, Kind::planSucceeded);
    // The first installation test expects false in the same place, so between them the two show
    // that the flag follows the package.
    EXPECT_EQ(events[events.size() - 2].requiresRestart, true);
}

} // namespace
} // namespace bramlet::test
