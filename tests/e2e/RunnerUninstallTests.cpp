// Uninstall mode as a black box: system bundles moved into the dated backup folder, and every
// refusal that ends the run before a bundle that should stay is touched.
#include "Vessik/base/Text.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include "tests/support/Eventually.hpp"
#include "tests/support/LooseBundleFixture.hpp"
#include "tests/support/RunnerHarness.hpp"
#include "tests/support/StandinTesting.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <regex>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;
using vessik::PlugInFormat;
using Target = vessik::UninstallManifest::Target;

// Runs uninstall manifests through the runner and checks its events, its exit status and where the
// bundles end up. UninstallRun lays out bundles, writes the manifest, passes its path and digest
// to the runner and reads the events back. The single tests cover successful moves, links, a
// refusal halfway and manifests that cannot be verified, while a table of RefusalCase values feeds
// one shared body for targets that must stay. Bundles have to be in place before the run starts,
// and the fixed stamp makes the backup folder's path predictable.
constexpr std::string_view stamp = "2024-05-01 093000";

// A plain struct rather than a fixture, so both the TEST and the TEST_P bodies can create one.
// Each holds its own harness and is meant for one run, since logs() and completion() read that
// harness's events.
struct UninstallRun {
    RunnerHarness run{"tester", vessik::RunFolderNames::uninstallRun};

    // Only works out the path, here "Uninstalled-2024-05-01 093000" below the backup root, and
    // creates nothing. It holds for runs that use the default stamp.
    fs::path backupFolder() const {
        return vessik::PluginConstants::backupRoot() / ("Uninstalled-" + std::string(stamp));
    }
    // Puts a root-owned bundle at version 1.0.0 below the format's system folder. The relative
    // path may include a vendor folder, as in "Kettle/Echo.component".
    fs::path installed(PlugInFormat format, const std::string& relative) const {
        return writePluginBundle(vessik::systemFolder(format) / relative, "1.0.0", 0);
    }
    // Writes the manifest and returns the runner's words for it.
    std::vector<std::string> arguments(std::vector<Target> targets,
                                       std::string backupStamp = std::string(stamp)) const {
        vessik::UninstallManifest manifest;
        // A fixed time, 07:30 UTC on the day of the stamp, so the manifest's bytes do not depend
        // on when the test runs.
        manifest.createdAt = vessik::Date::fromUnixSeconds(1714548600);
        manifest.backupStamp = std::move(backupStamp);
        manifest.targets = std::move(targets);
        // Writing comes first because it yields the digest. The runner gets the digest next to the
        // path and can tell whether the file still holds the same bytes.
        const std::string digest =
            run.writeManifestBytes(vessik::RunnerProtocol::manifestBytes(manifest));
        return {"--uninstall-manifest",
                run.manifestPath().string(),
                "--manifest-sha256",
                digest,
                "--events",
                run.eventsPath().string()};
    }
    // Writes the manifest and runs to the end. A test that must act in the middle of a run passes
    // arguments() to the harness's start() instead.
    ToolRun uninstall(std::vector<Target> targets, std::string backupStamp = std::string(stamp),
                      RunnerOptions options = {}) const {
        return run.run(arguments(std::move(targets), std::move(backupStamp)), options);
    }
    // The run's end: its only batchCompleted, the last event, without plan fields.
    vessik::RunnerEvent completion() const {
        const auto events = run.events();
        // An ASSERT cannot be used in a function that returns a value, so an empty event list is
        // recorded as a failure and a default event returned before back() could be called on
        // nothing.
        EXPECT_FALSE(events.empty());
        if (events.empty()) {
            return {};
        }
        const auto& last = events.back();
        EXPECT_EQ(last.kind, Kind::batchCompleted);
        EXPECT_FALSE(last.planID || last.index || last.total || last.completedPlanIDs);
        return last;
    }
    std::vector<std::string> logs() const {
        std::vector<std::string> messages;
        for (const auto& event : run.events()) {
            if (event.kind == Kind::log) {
                // A log event without text still adds an entry, so the number of entries equals
                // the number of log events.
                messages.push_back(event.message.value_or(""));
            }
        }
        return messages;
    }
};

// The text the runner logs for one move. It is compared letter by letter, so both paths must be
// given in the form the runner prints, not as the manifest spelled them.
std::string moved(const fs::path& from, const fs::path& to) {
    return "Moved " + from.string() + " \u2192 " + to.string();
}

TEST(RunnerUninstall, MovesEachTargetIntoItsFormatsBackupFolder) {
    UninstallRun uninstall;
    const fs::path echo = uninstall.installed(PlugInFormat::vst3, "Echo.vst3");
    // The vendor folder is there to show that it is dropped: the backup goes straight into AU, not
    // AU/Kettle.
    const fs::path vendor = uninstall.installed(PlugInFormat::au, "Kettle/Echo.component");
    // The extension's upper case must neither cause a refusal nor be changed in the backup's name.
    const fs::path upper = uninstall.installed(PlugInFormat::vst3, "Synth.VST3");
    // A name already taken in the backup folder (an earlier run with the same stamp).
    const fs::path vst3Backup = uninstall.backupFolder() / "VST3";
    writePluginBundle(vst3Backup / "Echo.vst3", "0.5.0", 0);
    // Leaves VST3 and comes back, with a "." on the way: ".../VST3/../VST3/./Echo.vst3" is the
    // same bundle as echo, and the log must show the short form.
    const std::string roundabout =
        (vessik::systemFolder(PlugInFormat::vst3) / ".." / "VST3" / "." / "Echo.vst3").string();

    const ToolRun result = uninstall.uninstall({{roundabout, PlugInFormat::vst3},
                                                {vendor.string(), PlugInFormat::au},
                                                {upper.string(), PlugInFormat::vst3}});
    EXPECT_EQ(result.status, 0) << result.err;

    const auto logs = uninstall.logs();
    // Fatal on a mismatch, because the entries are read by index below. They follow the order of
    // the targets.
    ASSERT_EQ(logs.size(), 3u);
    // The taken name gets a six-character suffix; the path is standardized in the message.
    const std::regex suffixed(std::regex_replace(moved(echo, vst3Backup / "Echo-"),
                                                 std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                              "[0-9A-F]{6}\\.vst3");
    // The inner regex_replace puts a backslash before each special character of the expected text,
    // so a "." in a path matches only a dot. Just the suffix stays a pattern, and a name such as
    // "Echo-1A2B3C.vst3" matches.
    EXPECT_TRUE(std::regex_match(logs[0], suffixed)) << logs[0];
    EXPECT_EQ(logs[1], moved(vendor, uninstall.backupFolder() / "AU" / "Echo.component"));
    EXPECT_EQ(logs[2], moved(upper, vst3Backup / "Synth.VST3"));
    const auto end = uninstall.completion();
    EXPECT_EQ(end.message,
              "Removed 3 plugin bundles (backed up to " + uninstall.backupFolder().string() + ").");
    EXPECT_EQ(end.exitCode, 0);

    for (const fs::path& gone : {echo, vendor, upper}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    // The earlier backup keeps its name and its version, so the new one was neither written over
    // it nor merged into it.
    EXPECT_EQ(bundleVersion(vst3Backup / "Echo.vst3"), "0.5.0");
    EXPECT_EQ(modeOf(uninstall.backupFolder() / "AU"), 0755u);
    EXPECT_EQ(modeOf(uninstall.backupFolder()), 0755u);
    RunnerHarness::expectOwnedByRoot(vessik::PluginConstants::backupRoot());
}

TEST(RunnerUninstall, NoTargetsMakeNoFolder) {
    UninstallRun uninstall;
    // An empty target list is a valid manifest and succeeds with a count of 0.
    EXPECT_EQ(uninstall.uninstall({}).status, 0);
    const auto end = uninstall.completion();
    EXPECT_EQ(end.message,
              "Removed 0 plugin bundles (backed up to " + uninstall.backupFolder().string() + ").");
    EXPECT_EQ(end.exitCode, 0);
    // The message names the backup folder all the same, but neither it nor the root above it is
    // created when nothing is moved.
    EXPECT_FALSE(fs::exists(vessik::PluginConstants::backupRoot()));
    // Without an event writer's plan list: the key is absent, not empty.
    EXPECT_EQ(uninstall.run.eventBytes().find("completedPlanIDs"), std::string::npos);
}

TEST(RunnerUninstall, ALinkedSystemFolderIsComparedByRealPath) {
    UninstallRun uninstall;
    const fs::path system = vessik::systemFolder(PlugInFormat::clap);
    const fs::path real = system.parent_path() / "CLAP-real";
    // The real folder and the link have to be there before installed() runs, since that writes the
    // bundle through the link into CLAP-real.
    makeFolder(real, 0755, 0, 0);
    makeLink(system, real, 0, 0);
    const fs::path bundle = uninstall.installed(PlugInFormat::clap, "Synth.clap");
    EXPECT_EQ(uninstall.uninstall({{bundle.string(), PlugInFormat::clap}}).status, 0);
    // The log keeps the path through the link, although the bundle lies in CLAP-real. Both the
    // target and the system folder resolve to the same real folder, so the target counts as
    // inside.
    EXPECT_EQ(uninstall.logs(),
              std::vector{moved(bundle, uninstall.backupFolder() / "CLAP" / "Synth.clap")});
    EXPECT_FALSE(fs::exists(real / "Synth.clap"));
}

TEST(RunnerUninstall, ARefusalEndsTheRunAndEarlierMovesStay) {
    UninstallRun uninstall;
    const fs::path first = uninstall.installed(PlugInFormat::vst3, "Echo.vst3");
    // The same folder names as the system location but below the user's home, so a test that
    // looked only at the end of the path would let it through.
    const fs::path outside = writePluginBundle(
        uninstall.run.mac().home() / "Library/Audio/Plug-Ins/VST3/Synth.vst3", "1.0.0", nobodyId);
    const fs::path third = uninstall.installed(PlugInFormat::vst3, "Third.vst3");
    // The refused target stands between two good ones, to show both what happens before it and
    // what happens after it.
    EXPECT_EQ(uninstall
                  .uninstall({{first.string(), PlugInFormat::vst3},
                              {outside.string(), PlugInFormat::vst3},
                              {third.string(), PlugInFormat::vst3}})
                  .status,
              1);
    // Only the first move is logged. Targets are handled in turn, so the refusal neither undoes
    // that move nor goes on to the third.
    EXPECT_EQ(uninstall.logs(),
              std::vector{moved(first, uninstall.backupFolder() / "VST3" / "Echo.vst3")});
    const auto end = uninstall.completion();
    EXPECT_EQ(end.message, "Refusing to remove " + outside.string() + ": outside " +
                               vessik::systemFolder(PlugInFormat::vst3).string() + ".");
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_TRUE(fs::is_directory(outside));
    EXPECT_TRUE(fs::is_directory(third));
}

// The caller's link on the way to a bundle passes the tests; retargeting it while mv waits
// must not make root move whatever bundle of that name the link leads to next.
TEST(RunnerUninstall, RetargetingALinkOnTheWayDuringTheMoveChangesNothing) {
    UninstallRun uninstall;
    const fs::path system = uninstall.installed(PlugInFormat::vst3, "Echo.vst3");
    const fs::path home = uninstall.run.mac().home();
    // It has the same bundle name as the system one, so the retargeted link still leads to an
    // existing Echo.vst3 and a wrong move would succeed unnoticed.
    const fs::path other = writePluginBundle(home / "Other" / "Echo.vst3", "2.0.0", nobodyId);
    const fs::path link = home / "Plug-Ins";
    makeLink(link, vessik::systemFolder(PlugInFormat::vst3), nobodyId, nobodyId);
    // The delay holds mv long enough for the link to be changed after the runner's tests and
    // before the move.
    uninstall.run.mac().setFaults("mv", R"({"delayMs": 1500})");
    StartedRunner runner = uninstall.run.start(
        uninstall.arguments({{(link / "Echo.vst3").string(), PlugInFormat::vst3}}));
    eventually([&] { return uninstall.run.mac().callCount("mv") != 0; }, std::chrono::seconds(20));
    // Stops the test if mv was not reached in time: changing the link earlier would test the check
    // and not the move.
    ASSERT_EQ(uninstall.run.mac().callCount("mv"), 1);
    // A link cannot be made where one already exists, so the old one is removed first.
    fs::remove(link);
    makeLink(link, other.parent_path(), nobodyId, nobodyId);
    EXPECT_EQ(runner.wait(), 0);
    EXPECT_TRUE(fs::is_directory(other));
    // The bundle the link led to at the time of the check is the one that moved, so the path given
    // to mv no longer depends on the link.
    EXPECT_FALSE(fs::exists(system));
    EXPECT_TRUE(fs::is_directory(uninstall.backupFolder() / "VST3" / "Echo.vst3"));
}

// One target that must stay where it is.
struct RefusalCase {
    // Names the case in the test output through PrintTo.
    std::string label;
    PlugInFormat format;
    std::string relative; // below the format's system folder
    // Lays out the target; {target} and {system} in the message stand for its path and its
    // format's system folder.
    std::function<void(UninstallRun&, const fs::path&)> layout;
    // The whole expected text. The test fills in each placeholder once at most.
    std::string message;
    // A valid stamp unless the case gives its own, so cases about the target leave it out.
    std::string backupStamp = std::string(stamp);

    // GoogleTest finds this by argument-dependent lookup and prints the label instead of the
    // object's raw bytes.
    friend void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.label; }
};

class RunnerUninstallRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Shared by all cases: lays out one target, runs the uninstall and expects status 1 with the given
// message. A refusal must come before anything is changed, so mv is not called and not even the
// backup root appears.
TEST_P(RunnerUninstallRefusal, MovesNothing) {
    const RefusalCase& refusal = GetParam();
    UninstallRun uninstall;
    // Folds ".." so that the layout, the manifest and the expected message agree:
    // ".../VST3/../vst3/Mal.vst3" becomes ".../vst3/Mal.vst3".
    const fs::path target =
        (vessik::systemFolder(refusal.format) / refusal.relative).lexically_normal();
    // The Missing case passes nullptr, which leaves the target absent; calling an empty
    // std::function would throw.
    if (refusal.layout) {
        refusal.layout(uninstall, target);
    }
    EXPECT_EQ(uninstall.uninstall({{target.string(), refusal.format}}, refusal.backupStamp).status,
              1);
    std::string message = refusal.message;
    // Both placeholders are 8 characters long, which is the length replaced. A message without one
    // stays as it is.
    if (const auto at = message.find("{target}"); at != std::string::npos) {
        message.replace(at, 8, target.string());
    }
    if (const auto at = message.find("{system}"); at != std::string::npos) {
        message.replace(at, 8, vessik::systemFolder(refusal.format).string());
    }
    const auto end = uninstall.completion();
    EXPECT_EQ(end.message, message);
    EXPECT_EQ(end.exitCode, 1);
    // The completion is the only event, so no move was logged before the refusal.
    EXPECT_EQ(uninstall.run.events().size(), 1u);
    EXPECT_EQ(uninstall.run.mac().callCount("mv"), 0);
    EXPECT_FALSE(fs::exists(vessik::PluginConstants::backupRoot()));
}

// Lays out a proper root-owned bundle, so that only what the case names, such as its extension,
// folder or stamp, can be the reason for the refusal.
void bundleAt(UninstallRun&, const fs::path& target) {
    writePluginBundle(target, "1.0.0", 0);
}

// Values follow the field order of RefusalCase, and a case that leaves out the last one gets the
// default stamp. The extension messages give just the bundle's name, while those about links,
// missing bundles and outside folders give the full path.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerUninstallRefusal,
    ::testing::Values(
        RefusalCase{"ExtensionOfAnotherFormat", PlugInFormat::vst2, "Synth.vst3", bundleAt,
                    "Refusing to remove Synth.vst3: extension does not match VST2."},
        RefusalCase{"NoExtension", PlugInFormat::au, "Synth", bundleAt,
                    "Refusing to remove Synth: extension does not match AU."},
        RefusalCase{"Link", PlugInFormat::vst3, "Synth.vst3",
                    [](UninstallRun& uninstall, const fs::path& target) {
                        // The link leads to a real bundle with the right extension, so the refusal
                        // is for the link itself and not for a missing target.
                        const fs::path real = writePluginBundle(
                            uninstall.run.mac().home() / "Synth.vst3", "1.0.0", nobodyId);
                        // Nothing has been written to the system folder in this case, so it is
                        // created before the link goes into it.
                        makeFolder(target.parent_path(), 0755, 0, 0);
                        makeLink(target, real, 0, 0);
                    },
                    "Refusing to remove symlink: {target}"},
        RefusalCase{"Missing", PlugInFormat::vst3, "Synth.vst3", nullptr,
                    "Plugin bundle not found: {target}"},
        RefusalCase{"AFileNotAFolder", PlugInFormat::clap, "Synth.clap",
                    [](UninstallRun&, const fs::path& target) { makeFile(target, 0644, 0, 0); },
                    "Plugin bundle not found: {target}"},
        // A vendor folder that leads out of the system folder does not count as inside it.
        RefusalCase{"ParentLeadsOutside", PlugInFormat::vst3, "Kettle/Synth.vst3",
                    [](UninstallRun& uninstall, const fs::path& target) {
                        const fs::path elsewhere = uninstall.run.mac().home() / "Kettle";
                        writePluginBundle(elsewhere / "Synth.vst3", "1.0.0", nobodyId);
                        // Two levels up from VST3/Kettle/Synth.vst3 is the VST3 folder. Only that
                        // is made, because Kettle itself has to be the link.
                        makeFolder(target.parent_path().parent_path(), 0755, 0, 0);
                        // The bundle at the end of the path is a real folder, not a link, so
                        // looking at the last part alone would not reveal that it lies in the
                        // user's home.
                        makeLink(target.parent_path(), elsewhere, 0, 0);
                    },
                    "Refusing to remove {target}: outside {system}."},
        // On a volume that tells letter case apart, "vst3" beside "VST3" is another folder.
        RefusalCase{"FolderOfAnotherLetterCase", PlugInFormat::vst3, "../vst3/Mal.vst3", bundleAt,
                    "Refusing to remove {target}: outside {system}."},
        // The stamp names a folder under /Library: it cannot climb out of the backup root.
        RefusalCase{"BackupStampWithASlash", PlugInFormat::vst3, "Synth.vst3", bundleAt,
                    "Failed to verify uninstall manifest: The backup stamp is not of the form "
                    "yyyy-MM-dd HHmmss.",
                    "2024/05/01 093000"}),
    CaseLabel{});

TEST(RunnerUninstall, RefusesAnUnprivilegedUserOnStandardErrorToo) {
    UninstallRun uninstall;
    const fs::path bundle = uninstall.installed(PlugInFormat::vst3, "Echo.vst3");
    // Manifest, digest and target are all in order, which leaves the missing privileges as the
    // only reason to refuse.
    const ToolRun result = uninstall.uninstall({{bundle.string(), PlugInFormat::vst3}},
                                               std::string(stamp), {.asNobody = true});
    EXPECT_EQ(result.status, 1);
    // The same sentence goes to both places, with a line break on standard error and without one
    // in the event.
    EXPECT_EQ(result.err, "Kestrane must be invoked with administrator privileges.\n");
    EXPECT_EQ(uninstall.completion().message,
              "Kestrane must be invoked with administrator privileges.");
    EXPECT_EQ(uninstall.run.eventBytes().find("completedPlanIDs"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(bundle));
}

TEST(RunnerUninstall, AChangedManifestIsRefused) {
    UninstallRun uninstall;
    const fs::path bundle = uninstall.installed(PlugInFormat::vst3, "Echo.vst3");
    vessik::UninstallManifest manifest;
    manifest.backupStamp = std::string(stamp);
    manifest.targets = {{bundle.string(), PlugInFormat::vst3}};
    // The digest of the first version is kept as the approved one. arguments() would not do here,
    // because it pairs each manifest with its own digest.
    const std::string approved =
        uninstall.run.writeManifestBytes(vessik::RunnerProtocol::manifestBytes(manifest));
    // Repeats a target that is itself acceptable, so the two versions differ in their bytes but
    // not in whether their paths are allowed.
    manifest.targets.push_back({bundle.string(), PlugInFormat::vst3});
    // Writes over the same file. The new digest is dropped on purpose, and the run below is given
    // the old one.
    uninstall.run.writeManifestBytes(vessik::RunnerProtocol::manifestBytes(manifest));
    EXPECT_EQ(
        uninstall.run
            .run({"--uninstall-manifest", uninstall.run.manifestPath().string(),
                  "--manifest-sha256", approved, "--events", uninstall.run.eventsPath().string()})
            .status,
        1);
    EXPECT_EQ(uninstall.completion().message,
              "Failed to verify uninstall manifest: Uninstall manifest changed after approval. "
              "Aborting.");
    // The target was part of the approved manifest too, but a changed manifest is refused as a
    // whole.
    EXPECT_TRUE(fs::is_directory(bundle));
}

TEST(RunnerUninstall, AMissingManifestIsReportedToTheOwnerOfItsFolder) {
    UninstallRun uninstall;
    // No manifest is written first. The digest has no influence on the result, since there are no
    // bytes to compare it with.
    EXPECT_EQ(uninstall.run
                  .run({"--uninstall-manifest", uninstall.run.manifestPath().string(),
                        "--manifest-sha256", std::string(64, 'a'), "--events",
                        uninstall.run.eventsPath().string()})
                  .status,
              1);
    // The ending is the system's text for a file that does not exist. That it can be read here
    // shows that the events file was written without a manifest.
    EXPECT_EQ(uninstall.completion().message, "Failed to verify uninstall manifest: Could not "
                                              "read the manifest: No such file or directory");
    EXPECT_EQ(uninstall.completion().exitCode, 1);
}

} // namespace
} // namespace bramlet::test
