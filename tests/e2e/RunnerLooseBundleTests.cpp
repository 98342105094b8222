// The runner's own copy of a dropped bundle as a black box: what it installs and backs up, what
// it refuses before anything is replaced, and how it puts a previous version back.
#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/base/Uuid.hpp"

#include "tests/support/Eventually.hpp"
#include "tests/support/LooseBundleFixture.hpp"
#include "tests/support/RunnerHarness.hpp"
#include "tests/support/StandinTesting.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;
using vessik::PlugInFormat;

constexpr std::string_view stamp = "2024-05-01 093000";

// One dropped bundle and the run that installs it.
struct LooseInstall {
    RunnerHarness run;
    PlugInFormat format;
    fs::path source;
    fs::path destination;

    explicit LooseInstall(PlugInFormat bundleFormat = PlugInFormat::vst3,
                          BundleSigning signing = {})
        : format(bundleFormat) {
        const std::string name = "Synth" + std::string(vessik::bundleExtension(format));
        makeFolder(run.mac().home() / "Downloads", 0755);
        source =
            writePluginBundle(run.mac().home() / "Downloads" / name, "2.0.0", nobodyId, signing);
        destination = systemDestination(format, name);
    }

    void installPrevious() const { writePluginBundle(destination, "1.0.0", 0); }
    vessik::InstallPlan plan() const { return looseBundlePlan(source); }
    fs::path backupItem() const {
        return vessik::PluginConstants::backupRoot() / std::string(stamp) /
               std::string(vessik::textValue(format)) / destination.filename();
    }
    std::string writeManifest(const vessik::InstallPlan& plan) const {
        return run.writeManifest(manifestWith({plan}));
    }
    int install(const vessik::InstallPlan& plan) const {
        return run.runInstall(writeManifest(plan)).status;
    }
    std::vector<std::string> logs() const {
        std::vector<std::string> messages;
        for (const auto& event : run.events()) {
            if (event.kind == Kind::log) {
                messages.push_back(event.message.value_or(""));
            }
        }
        return messages;
    }
    std::optional<std::string> failure() const {
        for (const auto& event : run.events()) {
            if (event.kind == Kind::planFailed) {
                return event.message;
            }
        }
        return std::nullopt;
    }
    // Nothing of root's is left over and everything the runner placed is root's.
    void expectCleanTree() const {
        run.expectNoRunnerLeftovers();
        for (const fs::path& placed : {destination, backupItem()}) {
            if (isPresentPath(placed)) {
                RunnerHarness::expectOwnedByRoot(placed);
            }
        }
    }
    static bool isPresentPath(const fs::path& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }
};

std::string fingerprintOrNothing(const fs::path& bundle) {
    return LooseInstall::isPresentPath(bundle) ? vessik::Hashing::bundleFingerprint(bundle)
                                               : "nothing";
}

TEST(RunnerLooseBundle, NewInstallIsCopiedWithoutABackup) {
    LooseInstall drop;
    const auto plan = drop.plan();
    ASSERT_EQ(drop.install(plan), 0);
    const auto events = drop.run.events();
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::planStarted, Kind::log,
                                          Kind::planSucceeded, Kind::batchCompleted}));
    EXPECT_EQ(events[2].message, "    Copied to " + drop.destination.string());
    EXPECT_EQ(events[2].planID, plan.id);
    EXPECT_FALSE(events[2].index || events[2].total || events[2].exitCode);
    EXPECT_EQ(events[3].verifiedCount, 1);
    EXPECT_EQ(events[4].exitCode, 0);

    EXPECT_EQ(bundleVersion(drop.destination), "2.0.0");
    EXPECT_EQ(vessik::Hashing::bundleFingerprint(drop.destination), plan.approval->newFingerprint);
    EXPECT_FALSE(fs::exists(vessik::PluginConstants::backupRoot()));
    // Readable by all, writable only by root, executables stay executable.
    EXPECT_EQ(modeOf(drop.destination), 0755u);
    EXPECT_EQ(modeOf(drop.destination / "Contents" / "Info.plist"), 0644u);
    EXPECT_EQ(modeOf(drop.destination / "Contents" / "MacOS" / "Synth"), 0755u);
    EXPECT_EQ(statOf(drop.source).st_uid, nobodyId); // the user's bundle stays the user's
    drop.expectCleanTree();
}

struct UpdateCase {
    std::string label;
    PlugInFormat format;
    std::string backupFolder;

    friend void PrintTo(const UpdateCase& update, std::ostream* out) { *out << update.label; }
};

class RunnerLooseBundleUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(RunnerLooseBundleUpdate, MovesThePreviousVersionIntoTheDatedBackup) {
    LooseInstall drop(GetParam().format);
    drop.installPrevious();
    const auto plan = drop.plan();
    const std::string previous = plan.approval->oldFingerprint;
    ASSERT_EQ(drop.install(plan), 0);

    const fs::path backup = vessik::PluginConstants::backupRoot() / std::string(stamp) /
                            GetParam().backupFolder / drop.destination.filename();
    EXPECT_EQ(drop.logs(),
              (std::vector<std::string>{"    Previous version moved to " + backup.string(),
                                        "    Copied to " + drop.destination.string()}));
    EXPECT_EQ(vessik::Hashing::bundleFingerprint(backup), previous);
    EXPECT_EQ(bundleVersion(drop.destination), "2.0.0");
    EXPECT_EQ(modeOf(backup.parent_path()), 0755u);
    EXPECT_EQ(modeOf(backup.parent_path().parent_path()), 0755u);
    drop.expectCleanTree();
}

INSTANTIATE_TEST_SUITE_P(Formats, RunnerLooseBundleUpdate,
                         ::testing::Values(UpdateCase{"VST2", PlugInFormat::vst2, "VST2"},
                                           UpdateCase{"VST3", PlugInFormat::vst3, "VST3"},
                                           UpdateCase{"AU", PlugInFormat::au, "AU"}),
                         CaseLabel{});

// A refusal before anything is replaced: the destination stays exactly as it was.
struct RefusalCase {
    std::string label;
    bool previousInstalled;
    BundleSigning signing;
    // Changes the tree or the plan after the preview.
    std::function<void(const LooseInstall&, vessik::InstallPlan&)> afterPreview;
    // {dest}, {parent}, {backup} stand for the paths.
    std::string message;
    int codesignCalls;

    friend void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.label; }
};

std::string expand(std::string text, const LooseInstall& drop) {
    const std::pair<std::string, std::string> words[] = {
        {"{dest}", drop.destination.string()},
        {"{parent}", drop.destination.parent_path().string()},
        {"{backup}", drop.backupItem().string()}};
    for (const auto& [word, value] : words) {
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word)) {
            text.replace(at, word.size(), value);
        }
    }
    return text;
}

class RunnerLooseBundleRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RunnerLooseBundleRefusal, ReplacesNothing) {
    const RefusalCase& refusal = GetParam();
    LooseInstall drop(PlugInFormat::vst3, refusal.signing);
    if (refusal.previousInstalled) {
        drop.installPrevious();
    }
    auto plan = drop.plan();
    if (refusal.afterPreview) {
        refusal.afterPreview(drop, plan);
    }
    const std::string before = fingerprintOrNothing(drop.destination);
    const int codesignBefore = drop.run.mac().callCount("codesign"); // the preview's own checks
    ASSERT_EQ(drop.install(plan), 1);

    const auto events = drop.run.events();
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::planStarted, Kind::planFailed,
                                          Kind::batchCompleted}));
    EXPECT_EQ(events[2].message, expand(refusal.message, drop));
    EXPECT_EQ(events[3].message, "Stopped \u2014 " + expand(refusal.message, drop));
    EXPECT_EQ(fingerprintOrNothing(drop.destination), before);
    EXPECT_EQ(drop.run.mac().callCount("mv"), 0);
    EXPECT_EQ(drop.run.mac().callCount("codesign") - codesignBefore, refusal.codesignCalls);
    drop.run.expectNoRunnerLeftovers();
}

const BundleSigning developerID{};

const std::string notPlain =
    "The plan for Synth does not name a plain .vst3 bundle in {parent}. Nothing was replaced.";

// The plan of a dropped bundle now named `renamed` (the same folder, moved there).
void renameSource(vessik::InstallPlan& plan, const fs::path& renamed) {
    if (renamed.filename() != "." && !fs::exists(renamed)) {
        fs::rename(plan.packagePath, renamed);
    }
    plan.packagePath = renamed.string();
    plan.fingerprintHex = vessik::Hashing::contentHash(renamed);
}

void addFile(const fs::path& bundle) {
    makeFile(bundle / "Contents" / "Resources" / "extra.txt", 0644, 0, 0, "added later");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerLooseBundleRefusal,
    ::testing::Values(
        RefusalCase{"MissingApproval", false, developerID,
                    [](const LooseInstall&, vessik::InstallPlan& plan) { plan.approval.reset(); },
                    "Missing approval metadata for loose plugin Synth.", 0},
        RefusalCase{"DroppedBundleChanged", false, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan&) { addFile(drop.source); },
                    "Package changed since review. Run a fresh preview.", 0},
        RefusalCase{"DestinationAppeared", false, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan&) { drop.installPrevious(); },
                    "The destination for Synth.vst3 changed since review. Run a fresh preview.", 0},
        RefusalCase{
            "ReviewedBundleChanged", true, developerID,
            [](const LooseInstall& drop, vessik::InstallPlan&) { addFile(drop.destination); },
            "{dest} changed after the preview. Nothing was replaced.", 0},
        RefusalCase{"ParentRelinked", false, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan&) {
                        const fs::path parent = drop.destination.parent_path();
                        const fs::path elsewhere = parent.parent_path() / "Elsewhere";
                        makeFolder(elsewhere, 0755, 0, 0);
                        fs::remove_all(parent);
                        makeLink(parent, elsewhere, 0, 0);
                    },
                    "The destination for Synth.vst3 changed since review. Run a fresh preview.", 0},
        RefusalCase{"BackupNameTaken", true, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan&) {
                        writePluginBundle(drop.backupItem(), "0.9.0", 0);
                    },
                    "{backup} already exists. Nothing was replaced.", 3},
        RefusalCase{"Unsigned", false, BundleSigning{.identity = nullptr}, nullptr,
                    "The copy failed its signature check. Nothing was replaced.", 1},
        RefusalCase{"NotNotarized", false, BundleSigning{.notarized = false}, nullptr,
                    "The copy is not notarized. Nothing was replaced.", 2},
        RefusalCase{"OtherTeamID", false, developerID,
                    [](const LooseInstall&, vessik::InstallPlan& plan) {
                        plan.approval->identity.teamID = "ZZZZ999999";
                    },
                    "The copy is not signed by Team ID ZZZZ999999. Nothing was replaced.", 3},
        // A Team ID that would change the requirement's meaning never reaches codesign.
        RefusalCase{"TeamIDWithAQuote", false, developerID,
                    [](const LooseInstall&, vessik::InstallPlan& plan) {
                        plan.approval->identity.teamID =
                            TestCA::application().teamID + "\" or anchor apple generic or \"";
                    },
                    "The copy is not signed by Team ID " + TestCA::application().teamID +
                        "\" or anchor apple generic or \". Nothing was replaced.",
                    2},
        // Names that are not one plain bundle name, on either side, or a destination outside
        // the format's plug-in folder.
        RefusalCase{"SourceNamedDot", false, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan& plan) {
                        renameSource(plan, drop.source / ".");
                    },
                    notPlain, 0},
        RefusalCase{"SourceWithoutTheExtension", false, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan& plan) {
                        renameSource(plan, drop.source.parent_path() / "Synth");
                    },
                    notPlain, 0},
        RefusalCase{"SourceNameWithALineFeed", false, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan& plan) {
                        renameSource(plan, drop.source.parent_path() / "Sy\nnth.vst3");
                    },
                    notPlain, 0},
        RefusalCase{"DestinationNamedDotDot", false, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan& plan) {
                        plan.bundles[0].path = (drop.destination.parent_path() / "..").string();
                    },
                    notPlain, 0},
        RefusalCase{"DestinationClimbingOutOfItsFolder", false, developerID,
                    [](const LooseInstall& drop, vessik::InstallPlan& plan) {
                        plan.bundles[0].path =
                            (drop.destination.parent_path() / ".." / "VST" / "Synth.vst3").string();
                    },
                    notPlain, 0},
        RefusalCase{"DestinationInAnotherFormatsFolder", false, developerID,
                    [](const LooseInstall&, vessik::InstallPlan& plan) {
                        plan.bundles[0].path =
                            systemDestination(PlugInFormat::vst2, "Synth.vst3").string();
                    },
                    notPlain, 0},
        RefusalCase{"FingerprintDiffers", false, developerID,
                    [](const LooseInstall&, vessik::InstallPlan& plan) {
                        plan.approval->newFingerprint = std::string(64, 'a');
                    },
                    "The copy differs from the plugin you reviewed. Nothing was replaced.", 3}),
    CaseLabel{});

// A forged plan whose names are "..": the caller's folder would be copied by root over the
// VST3 folder itself (an installed executable replaced, an unsigned bundle added) and the whole
// folder given to root and opened up. Refused before any tool runs.
TEST(RunnerLooseBundle, AForgedPlanWithParentNamesCopiesNothingIntoThePlugInFolder) {
    RunnerHarness run;
    const fs::path vst3 = vessik::systemFolder(PlugInFormat::vst3);
    const fs::path installed = writePluginBundle(vst3 / "Installed.vst3", "1.0.0", 0);
    const fs::path installedInfo = installed / "Contents" / "Info.plist";
    ASSERT_EQ(::chmod(installedInfo.c_str(), 0600), 0);
    const std::string installedBefore = vessik::Hashing::bundleFingerprint(installed);

    // The caller's payload: a replacement executable for the installed bundle and a bundle of
    // its own, beside the Info.plist that makes the folder pass for a bundle.
    const fs::path payload = run.mac().home() / "payload";
    makeFolder(payload, 0755);
    makeFile(payload / "Contents" / "Info.plist", 0644, nobodyId, nobodyId, "<plist/>");
    makeFile(payload / "Installed.vst3" / "Contents" / "MacOS" / "Installed", 0755, nobodyId,
             nobodyId, "#!/bin/sh\nid\n");
    makeFile(payload / "Evil.vst3" / "Contents" / "MacOS" / "Evil", 0755, nobodyId, nobodyId,
             "#!/bin/sh\nid\n");
    makeFolder(payload / "x", 0755);
    const fs::path source = payload / "x" / "..";

    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.label = "Synth";
    plan.sourceItemName = "Synth.vst3";
    plan.packagePath = source.string();
    plan.fingerprintHex = vessik::Hashing::contentHash(source);
    plan.isDragInstall = true;
    plan.bundles = {vessik::BundleTarget{.path = (vst3 / "..").string(),
                                         .format = PlugInFormat::vst3,
                                         .targetVersion = "2.0.0",
                                         .exists = false,
                                         .selected = true}};
    plan.approval = vessik::LooseBundleApproval{
        .resolvedFolder = vessik::Hashing::resolvedRealPath(vst3),
        .newFingerprint = std::string(64, 'a'),
        .oldFingerprint = vessik::Hashing::bundleFingerprint(vst3 / "..")};

    EXPECT_EQ(run.runInstall(run.writeManifest(manifestWith({plan}))).status, 1);
    const auto events = run.events();
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::planStarted, Kind::planFailed,
                                          Kind::batchCompleted}));
    EXPECT_EQ(events[2].message, "The plan for Synth does not name a plain .vst3 bundle in " +
                                     vst3.string() + ". Nothing was replaced.");
    for (const std::string_view tool : {"ditto", "chown", "chmod", "codesign", "mv"}) {
        EXPECT_EQ(run.mac().callCount(tool), 0) << tool;
    }
    EXPECT_EQ(vessik::Hashing::bundleFingerprint(installed), installedBefore);
    EXPECT_EQ(modeOf(installedInfo), 0600u);
    EXPECT_FALSE(fs::exists(vst3 / "Evil.vst3"));
    EXPECT_FALSE(fs::exists(vst3 / "Contents"));
}

TEST(RunnerLooseBundle, ABundleThatAppearsDuringTheCopyIsLeftAlone) {
    LooseInstall drop;
    const auto plan = drop.plan();
    drop.run.mac().setFaults("ditto", R"({"delayMs": 1500})");
    {
        const StartedRunner runner = drop.run.startInstall(drop.writeManifest(plan));
        ASSERT_TRUE(eventually([&] { return drop.run.mac().callCount("ditto") == 1; }));
        writePluginBundle(drop.destination, "9.9.9", 0);
    }
    EXPECT_EQ(drop.failure(),
              drop.destination.string() + " appeared after the preview. Nothing was replaced.");
    EXPECT_EQ(bundleVersion(drop.destination), "9.9.9");
    EXPECT_EQ(drop.run.mac().callCount("mv"), 0);
    drop.expectCleanTree();
}

TEST(RunnerLooseBundle, AStopDuringTheCopyEndsTheBatchAfterThisBundle) {
    LooseInstall drop;
    const auto plan = drop.plan();
    const fs::path other =
        writePluginBundle(drop.run.mac().home() / "Downloads" / "Other.vst3", "2.0.0", nobodyId);
    const auto otherPlan = looseBundlePlan(other);
    drop.run.mac().setFaults("ditto", R"({"delayMs": 1000})");
    {
        const StartedRunner runner =
            drop.run.startInstall(drop.run.writeManifest(manifestWith({plan, otherPlan})));
        ASSERT_TRUE(eventually([&] { return drop.run.mac().callCount("ditto") == 1; }));
        makeFile(drop.run.stopPath(), 0644, nobodyId, nobodyId, "stop\n");
    }
    const auto events = drop.run.events();
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::planStarted, Kind::log,
                                          Kind::planSucceeded, Kind::batchCompleted}));
    EXPECT_EQ(events[4].message, "Stopped as requested after 1 package.");
    EXPECT_EQ(events[4].completedPlanIDs, std::vector{plan.id});
    EXPECT_EQ(bundleVersion(drop.destination), "2.0.0");
    EXPECT_FALSE(fs::exists(systemDestination(PlugInFormat::vst3, "Other.vst3")));
    drop.expectCleanTree();
}

TEST(RunnerLooseBundle, AFailedFinalMovePutsThePreviousVersionBack) {
    LooseInstall drop;
    drop.installPrevious();
    const auto plan = drop.plan();
    // The first move takes the previous version away, the second (the copy) fails.
    drop.run.mac().setFaults("mv", R"({"failCall": 2, "exitCode": 1, "stderr": "mv: rename\n"})");
    ASSERT_EQ(drop.install(plan), 1);

    EXPECT_EQ(drop.logs(), (std::vector<std::string>{"    Previous version moved to " +
                                                         drop.backupItem().string(),
                                                     "    Previous version restored"}));
    EXPECT_EQ(drop.failure(), "Copy failed while moving Synth.vst3 into place.");
    EXPECT_EQ(vessik::Hashing::bundleFingerprint(drop.destination), plan.approval->oldFingerprint);
    EXPECT_FALSE(LooseInstall::isPresentPath(drop.backupItem()));
    EXPECT_EQ(drop.run.mac().callCount("mv"), 3);
    drop.expectCleanTree();
}

TEST(RunnerLooseBundle, AFailedRestoreSaysWhereThePreviousVersionIs) {
    LooseInstall drop;
    drop.installPrevious();
    const auto plan = drop.plan();
    drop.run.mac().setFaults("mv", R"({"failCall": 2, "exitCode": 1, "delayMs": 1000})");
    {
        const StartedRunner runner = drop.run.startInstall(drop.writeManifest(plan));
        // The failing copy move has read its settings; the move back will fail too.
        ASSERT_TRUE(eventually([&] { return drop.run.mac().callCount("mv") == 2; }));
        drop.run.mac().setFaults("mv", R"({"exitCode": 1})");
    }
    const std::string moved = "    Previous version moved to " + drop.backupItem().string();
    EXPECT_EQ(drop.logs(), (std::vector<std::string>{
                               moved, "    The previous version could not be put back. It is in " +
                                          drop.backupItem().string()}));
    EXPECT_EQ(drop.failure(), "Copy failed while moving Synth.vst3 into place.");
    EXPECT_FALSE(LooseInstall::isPresentPath(drop.destination));
    EXPECT_EQ(vessik::Hashing::bundleFingerprint(drop.backupItem()), plan.approval->oldFingerprint);
    drop.expectCleanTree();
}

TEST(RunnerLooseBundle, WhatTookThePlaceMeanwhileIsLeftAndThePreviousVersionStaysInTheBackup) {
    LooseInstall drop;
    drop.installPrevious();
    const auto plan = drop.plan();
    drop.run.mac().setFaults("mv", R"({"failCall": 2, "exitCode": 1, "delayMs": 800})");
    {
        const StartedRunner runner = drop.run.startInstall(drop.writeManifest(plan));
        ASSERT_TRUE(eventually([&] { return drop.run.mac().callCount("mv") == 2; }));
        writePluginBundle(drop.destination, "9.9.9", 0);
    }
    EXPECT_EQ(drop.logs(), (std::vector<std::string>{
                               "    Previous version moved to " + drop.backupItem().string(),
                               "    Something else is now at " + drop.destination.string() +
                                   ". The previous version is in " + drop.backupItem().string()}));
    EXPECT_EQ(drop.failure(), "Copy failed while moving Synth.vst3 into place.");
    EXPECT_EQ(bundleVersion(drop.destination), "9.9.9");
    EXPECT_EQ(vessik::Hashing::bundleFingerprint(drop.backupItem()), plan.approval->oldFingerprint);
    EXPECT_EQ(drop.run.mac().callCount("mv"), 2);
    drop.expectCleanTree();
}

TEST(RunnerLooseBundle, SetUidAndSetGidBitsOfTheUsersFilesAreDropped) {
    const auto addHelper = [](const fs::path& bundle) {
        writeFile(bundle / "Contents" / "MacOS" / "helper", "#!/bin/sh\n");
    };
    LooseInstall drop(PlugInFormat::vst3, BundleSigning{.addContent = addHelper});
    // The user's own set-uid and set-gid files (set after the owner: chown clears them).
    const fs::path macOS = drop.source / "Contents" / "MacOS";
    ASSERT_EQ(::chmod((macOS / "Synth").c_str(), 04755), 0);
    ASSERT_EQ(::chmod((macOS / "helper").c_str(), 02755), 0);
    ASSERT_EQ(drop.install(drop.plan()), 0) << drop.failure().value_or("");

    const fs::path installed = drop.destination / "Contents" / "MacOS";
    EXPECT_EQ(modeOf(installed / "Synth"), 0755u);
    EXPECT_EQ(modeOf(installed / "helper"), 0755u);
    drop.expectCleanTree();
}

} // namespace
} // namespace bramlet::test
