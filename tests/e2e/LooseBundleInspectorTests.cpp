// Drag-install plans for dropped bundles against the simulated Mac's signing tools: bundles are
// sealed by the test CA as a vendor ships them, installed copies laid out in the system folders.
#include "Vessik/base/Hashing.hpp"
#include "Vessik/inspection/LooseBundleInspector.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/BundleSealer.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/TestCA.hpp"

#include <gtest/gtest.h>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using namespace vessik;

// Seals bundles into a simulated Mac's folders, asks PackageInspector for a drag-install plan and
// compares the plan, the log lines and the error text with expected values. A test lays out any
// installed copies, creates the dropped bundle, gives it to planFor and passes the plan to
// inspect, which fills the plan in place and collects log lines in the fixture. The expected
// identity and the bundle helper's defaults belong together, so a row becomes a mismatch by
// overriding a single default. Two tests call locateInstalledCopy directly, and the path test at
// the end needs no fixture.
class LooseBundle : public ::testing::Test {
protected:
    MacRoot mac;
    // Must stay below mac: members are initialised in declaration order and this initialiser calls
    // mac.path. Only the path is set here; a test that needs the folder creates it.
    fs::path vst3Folder = mac.path("/Library/Audio/Plug-Ins/VST3");

    // A signed, notarized bundle; no version: no CFBundleShortVersionString.
    static fs::path bundle(const fs::path& path, std::optional<std::string> version,
                           const TestIdentity& signer = TestCA::application(),
                           const std::string& identifier = "com.kettle.synth") {
        BundleBuilder builder(path);
        builder.value("CFBundleIdentifier", identifier).executable("Synth", "\xcf\xfa\xed\xfe");
        // With nullopt the key is left out of the plist altogether instead of being written empty.
        if (version) {
            builder.value("CFBundleShortVersionString", *version);
        }
        // The order matters: the signature covers the files on disk, so they are built first, and
        // the ticket is stapled to a bundle that is already signed.
        builder.build();
        BundleSealer::sign(path, &signer);
        BundleSealer::staple(path);
        return path;
    }

    // The fingerprint is taken from disk at this moment, so the dropped bundle must be complete
    // before the call and left alone until inspect has run. The signer text is preset, not read
    // from the bundle, which lets the disabled-format test see it replaced.
    InstallPlan planFor(const fs::path& dropped) {
        return InstallPlan{.id = Uuid::random(),
                           .sourceItemName = dropped.filename().string(),
                           .packagePath = dropped.string(),
                           .label = dropped.filename().string(),
                           .signer = "Developer ID Application: Kettle Audio (KTL4A7B2C9)",
                           .fingerprintHex = Hashing::contentHash(dropped)};
    }

    // Inspects with every format enabled unless told otherwise; the error text or "".
    std::string inspect(InstallPlan& plan, std::set<PlugInFormat> enabled = {
                                               allPlugInFormats.begin(), allPlugInFormats.end()}) {
        // A run without a problem yields no text, which value_or turns into "", so comparing with
        // "" asserts success.
        return problemIfAny([&] {
                   PackageInspector::inspectLooseBundle(
                       plan, enabled, [&](const std::string& l) { log.push_back(l); });
               })
            .value_or("");
    }

    // Lines pile up over all inspect calls of one test. GoogleTest builds a new fixture for each
    // test, so only a loop that checks the whole log has to clear it.
    std::vector<std::string> log;
};

// What inspection should read from a bundle made with the default identifier and signer. Both
// parts count: a difference in either one is refused below.
const BundleIdentity kettle{.bundleID = "com.kettle.synth", .teamID = "KTL4A7B2C9"};

TEST_F(LooseBundle, NewBundleGoesIntoTheSystemFolder) {
    const fs::path dropped = bundle(mac.home() / "Downloads/Synth.vst3", "1.2");
    InstallPlan plan = planFor(dropped);
    ASSERT_EQ(inspect(plan), "");

    // ASSERT, not EXPECT, because the next check dereferences the optional.
    ASSERT_TRUE(plan.approval);
    // With nothing installed there is no old fingerprint, and the previous identity keeps its
    // default.
    EXPECT_EQ(*plan.approval,
              (LooseBundleApproval{.resolvedFolder = Hashing::resolvedRealPath(vst3Folder),
                                   .newFingerprint = Hashing::bundleFingerprint(dropped),
                                   .oldFingerprint = "",
                                   .identity = kettle}));
    EXPECT_EQ(plan.bundles, (std::vector<BundleTarget>{{.path = (vst3Folder / "Synth.vst3"),
                                                        .format = PlugInFormat::vst3,
                                                        .targetVersion = "1.2",
                                                        .exists = false,
                                                        .selected = true}}));
    EXPECT_TRUE(plan.isDragInstall);
    EXPECT_EQ(plan.estimatedSizeBytes, PackageInspector::directorySize(dropped));
    // Guards the comparison above, which would also hold if directorySize returned 0 both times.
    EXPECT_GT(plan.estimatedSizeBytes, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"  Copy to " + vst3Folder.string(),
                                             "  Synth.vst3   new → 1.2"}));
}

// An installed copy keeps its sub-folder and spelling: dropping Synth.vst3 on an installed
// Kettle/SYNTH.vst3 targets Kettle/SYNTH.vst3, and the log shows that name too.
TEST_F(LooseBundle, InstalledCopiesDecideTheDestination) {
    struct Row {
        const char* name;
        const char* installedAt; // relative to the VST3 folder
        const char* installedVersion;
        const char* droppedVersion;
        std::string targetLine;
    };
    // The second row has 1.2.0 installed and 1.2 dropped: they count as the same version, yet the
    // log prints both as written and a plan is still made.
    const Row rows[] = {
        {"update in a sub-folder, other letter case", "Kettle/SYNTH.vst3", "1.0", "1.2",
         "  SYNTH.vst3   1.0 → 1.2"},
        {"same version", "Synth.vst3", "1.2.0", "1.2",
         "  Synth.vst3   1.2.0 → 1.2   (already this version)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        // Rows share one Mac. Without this the second row would find both Kettle/SYNTH.vst3 and
        // Synth.vst3 and be refused for several installed copies.
        fs::remove_all(vst3Folder);
        const fs::path installed = bundle(vst3Folder / row.installedAt, row.installedVersion);
        const fs::path dropped = bundle(mac.home() / "Synth.vst3", row.droppedVersion);
        InstallPlan plan = planFor(dropped);
        ASSERT_EQ(inspect(plan), "");

        ASSERT_EQ(plan.bundles.size(), 1u);
        EXPECT_EQ(plan.bundles[0].path, installed.string());
        EXPECT_TRUE(plan.bundles[0].exists);
        EXPECT_EQ(plan.bundles[0].currentVersion, row.installedVersion);
        // The approval holds the folder with links resolved, while the log line checked below
        // shows the path as it was found.
        EXPECT_EQ(plan.approval->resolvedFolder, fs::canonical(installed.parent_path()).string());
        EXPECT_EQ(plan.approval->oldFingerprint, Hashing::bundleFingerprint(installed));
        EXPECT_EQ(plan.approval->previousIdentity, kettle);
        EXPECT_EQ(log, (std::vector<std::string>{
                           "  Copy to " + installed.parent_path().string(),
                           "  Same product as the installed copy (com.kettle.synth, Team ID "
                           "KTL4A7B2C9)",
                           row.targetLine}));
    }
}

TEST_F(LooseBundle, Refusals) {
    const fs::path elsewhere = mac.path("/Volumes/Other/VST3");
    struct Row {
        const char* name;
        // Runs right after the VST3 folder has been deleted, so a row has to create everything it
        // relies on, including that folder.
        std::function<void()> arrange;
        std::optional<std::string> droppedVersion;
        std::string error;
    };
    const Row rows[] = {
        {"unreadable version", [] {}, std::nullopt,
         "Cannot read the version of Synth.vst3. Inspect it manually."},
        {"several installed copies",
         [&] {
             // The copies differ in depth and letter case but still count as the same name. The
             // message lists Old/synth.vst3 first although it is created second.
             bundle(vst3Folder / "Synth.vst3", "1.0");
             bundle(vst3Folder / "Old/synth.vst3", "0.9");
         },
         "1.2",
         "Synth.vst3 is already installed in several places — " +
             (vst3Folder / "Old/synth.vst3").string() + ", " +
             (vst3Folder / "Synth.vst3").string()},
        {"installed copy is a link",
         [&] {
             // The link leads to a properly sealed bundle of the same product, so the link itself
             // is what gets refused.
             bundle(elsewhere / "Synth.vst3", "1.0");
             fs::create_directories(vst3Folder);
             fs::create_directory_symlink(elsewhere / "Synth.vst3", vst3Folder / "Synth.vst3");
         },
         "1.2", "Check linked plugin manually — " + (vst3Folder / "Synth.vst3").string()},
        {"installed copy of another maker",
         [&] { bundle(vst3Folder / "Synth.vst3", "1.0", TestCA::otherApplication()); }, "1.2",
         "Cannot confirm this is the same product as " + (vst3Folder / "Synth.vst3").string() +
             " — Team ID differs (installed MRW9Q3Z1X5, new KTL4A7B2C9). Compare them and replace "
             "it manually if you are sure."},
        {"installed copy of another product",
         [&] {
             // Same signer as the dropped bundle, so the Team ID matches and only the bundle ID
             // can cause the refusal.
             bundle(vst3Folder / "Synth.vst3", "1.0", TestCA::application(), "com.kettle.drums");
         },
         "1.2",
         "Cannot confirm this is the same product as " + (vst3Folder / "Synth.vst3").string() +
             " — bundle ID differs (installed com.kettle.drums, new com.kettle.synth). Compare "
             "them and replace it manually if you are sure."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // remove_all deletes a symbolic link without following it, so the bundle under the other
        // volume outlives its row; later rows do not use it.
        fs::remove_all(vst3Folder);
        fs::remove_all(mac.home() / "Synth.vst3");
        row.arrange();
        InstallPlan plan = planFor(bundle(mac.home() / "Synth.vst3", row.droppedVersion));
        EXPECT_EQ(inspect(plan), row.error);
    }
}

// A link in place of the whole system folder is accepted, unlike a link in place of the bundle.
// The destination keeps the path through the link, and only resolvedFolder names the real
// location.
TEST_F(LooseBundle, LinkedSystemFolderThatStaysOnTheMacPasses) {
    const fs::path real = mac.path("/Volumes/Plugins/VST3");
    fs::create_directories(real);
    fs::create_directories(vst3Folder.parent_path());
    fs::create_directory_symlink(real, vst3Folder);
    bundle(real / "Synth.vst3", "1.0");

    const auto location = PackageInspector::locateInstalledCopy(vst3Folder, "Synth.vst3");
    EXPECT_EQ(location.destination, vst3Folder / "Synth.vst3");
    EXPECT_TRUE(location.exists);
    EXPECT_EQ(location.resolvedFolder, fs::canonical(real).string());
}

TEST_F(LooseBundle, MissingSystemFolderResolvesThroughItsAncestor) {
    const auto location = PackageInspector::locateInstalledCopy(vst3Folder, "Synth.vst3");
    EXPECT_EQ(location.destination, vst3Folder / "Synth.vst3");
    EXPECT_FALSE(location.exists);
    EXPECT_FALSE(fs::exists(vst3Folder)) << "looking must not create the folder";
    // fs::canonical would throw here because the folder does not exist, so the expected value
    // comes from resolvedRealPath.
    EXPECT_EQ(location.resolvedFolder, Hashing::resolvedRealPath(vst3Folder));
}

// A copy under the home folder leads to a note, not an error. The plan stores the bare text; the
// log has the same text indented by two spaces.
TEST_F(LooseBundle, CopyUnderTheHomeFolderAddsANote) {
    bundle(mac.home() / "Library/Audio/Plug-Ins/VST3/Synth.vst3", "1.0");
    InstallPlan plan = planFor(bundle(mac.home() / "Synth.vst3", "1.2"));
    ASSERT_EQ(inspect(plan), "");
    const std::string note = "Another copy is in " +
                             (mac.home() / "Library/Audio/Plug-Ins/VST3").string() +
                             ". Your DAW may load that one instead.";
    EXPECT_EQ(plan.notes, std::vector<std::string>{note});
    EXPECT_NE(std::find(log.begin(), log.end(), "  " + note), log.end());
}

// Two installed copies would be refused for an enabled format. With CLAP disabled the plan merely
// records the one under A, with its version 1.0, as existing and unselected, and gives no
// approval.
TEST_F(LooseBundle, DisabledFormatIsRecordedAsSkipped) {
    const fs::path clapFolder = mac.path("/Library/Audio/Plug-Ins/CLAP");
    const fs::path first = bundle(clapFolder / "A/Synth.clap", "1.0");
    bundle(clapFolder / "B/Synth.clap", "1.1");
    InstallPlan plan = planFor(bundle(mac.home() / "Synth.clap", "1.2"));
    ASSERT_EQ(inspect(plan, {PlugInFormat::vst3}), "");

    EXPECT_EQ(plan.signer, "Not checked (CLAP unchecked)");
    EXPECT_TRUE(plan.isDragInstall);
    EXPECT_FALSE(plan.approval);
    EXPECT_EQ(plan.bundles, (std::vector<BundleTarget>{{.path = first.string(),
                                                        .format = PlugInFormat::clap,
                                                        .targetVersion = "1.2",
                                                        .exists = true,
                                                        .currentVersion = "1.0",
                                                        .selected = false}}));
    EXPECT_EQ(log, std::vector<std::string>{"  Synth.clap   skipped (CLAP unchecked)."});
    // Shows that the skip happens before any signature check, in line with the signer text above.
    EXPECT_EQ(mac.callCount("codesign"), 0);
}

// In the first row x/.. cancels out, leaving VST3/Synth.vst3, which matches despite the folder's
// lower case. A folder is not inside itself, with or without a trailing slash. VST30 begins with
// the text VST3 but is a different path component, so a plain prefix comparison would fail the
// last row.
TEST(PathInside, StandardizedAndCaseless) {
    struct Row {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Row rows[] = {
        {"/Library/Audio/Plug-Ins/VST3/x/../Synth.vst3", "/library/audio/plug-ins/vst3", true},
        {"/Library/Audio/Plug-Ins/VST3", "/Library/Audio/Plug-Ins/VST3/", false},
        {"/Library/Audio/Plug-Ins/VST30/Synth.vst3", "/Library/Audio/Plug-Ins/VST3", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PackageInspector::isPathInside(row.path, row.folder), row.inside) << row.path;
    }
}

} // namespace
} // namespace bramlet::test
