// The batch preview on a whole sample Mac: a folder of vendor installers (plain, zipped, in a
// disk image, an uninstaller, a downgrade, a conflict pair) planned against installed plug-ins,
// then the vendor installer run with the preview's choice changes and the result verified.
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/batch/BatchEngine.hpp"
#include "Vessik/batch/BatchReport.hpp"
#include "Vessik/inspection/InstallVerification.hpp"
#include "Vessik/model/PlanStatus.hpp"

#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/SampleMac.hpp"
#include "tests/support/ZipWriter.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <plist/plist.h>
#include <regex>
#include <sys/stat.h>
#include <zlib.h>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using namespace vessik;

// Plans batches of real installer files on a simulated Mac and checks plans, flags, log lines and
// tool calls together. Each test starts with its own Mac, the sample installers and an open
// session; preview() hands them to BatchEngine::buildPreview and collects the callback's lines in
// delivered. The session keeps attached images and extracted folders alive, so the paths in a plan
// are good until it closes. Tool call counts show how far an input got before it was refused. The
// enabled set leaves out CLAP, on which the choice-change test and the nothing-to-install test
// depend.
const std::set<PlugInFormat> enabled = {PlugInFormat::au, PlugInFormat::vst3, PlugInFormat::vst2};

// Compares whole lines, so the indentation and any leading line feed are part of what is expected.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The plan whose label ends with the text.
const InstallPlan& planEndingWith(const BatchPreview& preview, std::string_view end) {
    // Returns the first match as a reference into the preview, which therefore has to outlive it.
    for (const InstallPlan& plan : preview.plans) {
        if (plan.label.ends_with(end)) {
            return plan;
        }
    }
    // Throwing makes a missing plan fail the test with its name, where there would be no valid
    // reference to return.
    throw std::runtime_error("no plan " + std::string(end));
}

// "choiceIdentifier" → "attributeSetting" of a choice-changes property list.
std::map<std::string, std::uint64_t> choiceChanges(const fs::path& file) {
    const std::string bytes = readFile(file);
    // Stays null if the bytes do not parse; the loop is then not entered and the result is an
    // empty map.
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    std::map<std::string, std::uint64_t> changes;
    for (std::uint32_t i = 0; root && i < plist_array_get_size(root); ++i) {
        plist_t item = plist_array_get_item(root, i);
        char* id = nullptr;
        plist_get_string_val(plist_dict_get_item(item, "choiceIdentifier"), &id);
        // Differs from the expected settings 0 and 1, so an item whose setting was not read cannot
        // pass for a correct one.
        std::uint64_t setting = 99;
        plist_get_uint_val(plist_dict_get_item(item, "attributeSetting"), &setting);
        // An item without an identifier is kept under the empty key, where a map comparison
        // exposes it. If an identifier occurs twice, the later setting wins.
        changes[id ? id : ""] = setting;
        // libplist hands out a copy of the string that the caller must free.
        free(id);
    }
    plist_free(root);
    return changes;
}

// The order of the members matters: building the installers needs the Mac, so mac is declared
// first. Destruction runs in reverse and releases the session before the Mac.
class SampleMacPreview : public ::testing::Test {
protected:
    MacRoot mac;
    fs::path installers = SampleMac::build(mac);
    std::shared_ptr<ArchiveSession> session = std::make_shared<ArchiveSession>();
    std::vector<std::string> delivered;

    // Uses the fixture's own session, so what the scan attaches or extracts is still there when
    // the test inspects the plans. Lines are appended to delivered, which is not cleared between
    // calls.
    BatchPreview preview(const std::vector<fs::path>& inputs) {
        return BatchEngine::buildPreview(
            inputs, {}, enabled, *session,
            [&](const std::string& line) { delivered.push_back(line); });
    }
};

// Follows one folder through the whole path: plan it, compare the log with the plans, run the
// vendor installer with the generated choice changes, verify what was installed, and close the
// session. The later steps use the package and choice file that the preview left behind, so the
// close has to come last.
TEST_F(SampleMacPreview, PlansTheFolderOfInstallers) {
    const BatchPreview result = preview({installers});

    // The six inputs are the Synth, Echo, Bass, Drums and two Keys items; the uninstaller is not
    // counted. They give four plans because the Bass image holds two installables, while Drums and
    // both Keys packages are flagged instead.
    EXPECT_EQ(result.inputCount, 6);
    EXPECT_EQ(delivered, result.logLines) << "every line reaches the callback once, in order";

    std::map<std::string, PlanStatus> statuses;
    for (const InstallPlan& plan : result.plans) {
        statuses[plan.label] = status(plan);
    }
    ASSERT_EQ(result.plans.size(), 4u);
    const InstallPlan& synth = planEndingWith(result, "Kettle Synth 1.2.pkg");
    const InstallPlan& echo = planEndingWith(result, "Kettle Echo 2.1.pkg");
    const InstallPlan& bass = planEndingWith(result, "Kettle Bass.pkg");
    const InstallPlan& lite = planEndingWith(result, "Kettle Bass Lite.vst3");
    EXPECT_EQ(status(synth), PlanStatus::update);
    EXPECT_EQ(status(echo), PlanStatus::newInstall);
    EXPECT_EQ(status(bass), PlanStatus::newInstall);
    EXPECT_EQ(status(lite), PlanStatus::newInstall);
    // The bundle in the image has no installer and is dragged into place. It shares its source
    // item with the package beside it, so one dropped file can stand behind several plans.
    EXPECT_TRUE(lite.isDragInstall);
    EXPECT_EQ(lite.sourceItemName, "Kettle Bass.dmg");
    EXPECT_EQ(bass.sourceItemName, "Kettle Bass.dmg");
    EXPECT_EQ(echo.sourceItemName, "Kettle Echo.zip");
    EXPECT_EQ(synth.signer, "1. Developer ID Installer: Kettle Audio (KTL4A7B2C9)");
    EXPECT_TRUE(fs::exists(lite.packagePath)) << "the attached image stays with the preview";
    EXPECT_TRUE(fs::exists(echo.packagePath)) << "the extracted archive stays with the preview";

    // Both packages of the pair get the same text, naming both versions, and neither is planned.
    const std::string keysConflict =
        "Kettle Keys.vst3 is in Kettle Keys A.pkg (1.0) and Kettle Keys B.pkg (1.1). Keep one.";
    // The comparison covers order and the last field too: it is true for the downgrade and false
    // for the conflict pair.
    EXPECT_EQ(result.flagged,
              (std::vector<FlaggedItem>{{"Kettle Drums 2.0.pkg",
                                         "Possible downgrade — Kettle Drums.vst3 3.0 → 2.0", true},
                                        {"Kettle Keys A.pkg", keysConflict, false},
                                        {"Kettle Keys B.pkg", keysConflict, false}}));
    ASSERT_EQ(result.skippedUninstallers.size(), 1u);
    EXPECT_EQ(result.skippedUninstallers[0].label, "Uninstall Kettle Synth.pkg");

    // VST2 is enabled, yet the vendor's installer leaves that choice off, so the installed 1.0
    // would stay. The finding tells the user which choice to select by hand; the same line is
    // expected in the log below, indented by four spaces.
    ASSERT_EQ(result.outstandingFindings.size(), 1u);
    const std::string vst2Line =
        "Kettle Synth.vst — 1.0 → 1.2 will be skipped | Installer left VST2 unchecked. Open "
        "Kettle Synth 1.2.pkg, choose Customize and select VST2 (listed as \"Extras\").";
    EXPECT_EQ(BatchEngine::findingLine(result.outstandingFindings[0], true), vst2Line);

    const auto& log = result.logLines;
    // One dropped item is named by its path; the stamp is the local minute.
    const auto header = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.ends_with(" input(s)");
    });
    ASSERT_NE(header, log.end());
    // Seventeen characters are the leading line feed plus the sixteen of a stamp such as
    // 2030-01-02 03:04. The stamp depends on the clock, so it is matched by shape, and the rest of
    // the line is compared exactly.
    EXPECT_TRUE(
        std::regex_match(header->substr(0, 17), std::regex("\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d")))
        << *header;
    EXPECT_EQ(header->substr(17), "   " + installers.string() + "   6 input(s)");
    EXPECT_TRUE(hasLine(log, "\nSummary"));
    // The three files needing attention are the three flagged items, each package of the conflict
    // pair counted by itself. Four installs carry five versions to check because Kettle Synth
    // brings two enabled bundles.
    EXPECT_TRUE(hasLine(log, "  4 install(s) before skipping up-to-date items, 5 plugin "
                             "version(s) to check, 3 file(s) needing attention"));
    EXPECT_TRUE(hasLine(log, "  Needs attention — Kettle Drums 2.0.pkg: Possible downgrade — "
                             "Kettle Drums.vst3 3.0 → 2.0"));
    EXPECT_TRUE(hasLine(log, "  Needs attention — Kettle Keys A.pkg: " + keysConflict));
    EXPECT_TRUE(hasLine(log, "  Skipped as a possible uninstaller — Uninstall Kettle Synth.pkg"));
    EXPECT_TRUE(hasLine(log, "  Not updated by these installers (1 item(s)):"));
    EXPECT_TRUE(hasLine(log, "    " + vst2Line));
    EXPECT_TRUE(hasLine(log, "  Check Kettle Drums 2.0.pkg — Possible downgrade — Kettle "
                             "Drums.vst3 3.0 → 2.0"));

    // The choice changes switch off exactly the disabled format's choice; the choice that names
    // no format is left as the vendor set it.
    ASSERT_TRUE(synth.choiceChangesPlistPath);
    // Comparing the whole map also catches extra entries. The VST2 choice is absent rather than 0,
    // which agrees with the finding that the user has to select it.
    EXPECT_EQ(choiceChanges(*synth.choiceChangesPlistPath),
              (std::map<std::string, std::uint64_t>{{std::string(SampleMac::synthChoiceAU), 1},
                                                    {std::string(SampleMac::synthChoiceVST3), 1},
                                                    {std::string(SampleMac::synthChoiceCLAP), 0}}));

    // The vendor installer with those changes installs only the enabled formats.
    const Subprocess::Output run =
        Subprocess::run(PluginConstants::toolPath(PluginConstants::installerPath),
                        {"-pkg", synth.packagePath, "-target", "/", "-applyChoiceChangesXML",
                         *synth.choiceChangesPlistPath},
                        120, std::nullopt);
    // Nothing after this line means anything if the installer failed, so the test ends here and
    // shows the tool's error text.
    ASSERT_EQ(run.exitCode, 0) << run.stderrText();
    // Checks the bundles of the plan against the two folders given. Two are verified, the VST3 and
    // the AU, and neither leaves a finding.
    const auto [verified, findings] = PackageInspector::verifyInstalled(
        synth, {systemFolder(PlugInFormat::vst3), systemFolder(PlugInFormat::au)});
    EXPECT_EQ(verified, 2);
    EXPECT_TRUE(findings.empty());
    auto versionOf = [&](std::string_view macPath) {
        return Versioning::infoPlistValue(mac.path(macPath), "CFBundleShortVersionString");
    };
    EXPECT_EQ(versionOf("/Library/Audio/Plug-Ins/Components/Kettle Synth.component"), "1.2");
    EXPECT_EQ(versionOf("/Library/Audio/Plug-Ins/VST3/Kettle Synth.vst3"), "1.2");
    // The two 1.0 results have different causes: VST was left unselected by the vendor's default,
    // CLAP was switched off by the choice changes.
    EXPECT_EQ(versionOf("/Library/Audio/Plug-Ins/VST/Kettle Synth.vst"), "1.0");
    EXPECT_EQ(versionOf("/Library/Audio/Plug-Ins/CLAP/Kettle Synth.clap"), "1.0");

    // Closing takes away the attached image and the choice file alike, which is why the installer
    // had to run earlier.
    session->close();
    EXPECT_FALSE(fs::exists(lite.packagePath));
    EXPECT_FALSE(fs::exists(*synth.choiceChangesPlistPath));
}

// The empty list is refused before the first log line and before the session gets a temporary
// folder.
TEST_F(SampleMacPreview, EmptyInputListThrowsAndLogsNothing) {
    EXPECT_EQ(problemOf([&] { preview({}); }), "Drop one or more installers or choose a folder.");
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(session->temporaryDirectories().empty());
}

TEST_F(SampleMacPreview, IdenticalPackageIsPlannedOnce) {
    // The copy has the same bytes and the same file name in another folder. The first path given
    // is the one that is planned.
    const fs::path synth = installers / std::string(SampleMac::synthPackage);
    const fs::path copy = mac.home() / "Desktop" / std::string(SampleMac::synthPackage);
    fs::create_directories(copy.parent_path());
    fs::copy_file(synth, copy);

    const BatchPreview result = preview({synth, copy});

    EXPECT_EQ(result.plans.size(), 1u);
    EXPECT_TRUE(result.flagged.empty());
    const auto skip =
        std::find(result.logLines.begin(), result.logLines.end(), "  Skipping identical package.");
    // The assertion protects the step back on the next line. The line before the skip notice is
    // the title of the item being skipped, which proves that the copy was skipped and not the
    // first package.
    ASSERT_NE(skip, result.logLines.end());
    EXPECT_EQ(*std::prev(skip), "\n" + copy.filename().string());
    EXPECT_EQ(mac.callCount("pkgutil"), 1) << "the copy is never signature-tested";
    // Two dropped items share a file name, so the source is told apart by its folder.
    EXPECT_EQ(result.plans[0].sourceItemName,
              "Kettle Synth 1.2.pkg (in " + synth.parent_path().string() + ")");
    // With several dropped items the header gives their number in place of a path. Both count as
    // inputs, because the duplicate is noticed later, when its turn comes.
    EXPECT_TRUE(result.logLines[0].starts_with("\n"));
    EXPECT_TRUE(result.logLines[0].ends_with("   2 dropped items   2 input(s)"));
}

// Two copies inside one input make one plan: the second is skipped, not a conflict with itself.
TEST_F(SampleMacPreview, IdenticalPackagesInsideOneInputArePlannedOnce) {
    const std::string keys = readFile(installers / std::string(SampleMac::keysPackageA));
    const fs::path image = mac.home() / "Twice.dmg";
    DiskImageBuilder()
        .file("Twice", "A Keys.pkg", keys)
        .file("Twice", "B Keys.pkg", keys)
        .write(image);

    const BatchPreview result = preview({image});

    ASSERT_EQ(result.plans.size(), 1u);
    // A Keys.pkg comes first and is planned; B Keys.pkg, with the same bytes, is the one skipped.
    // The labels carry the image's name in front, as both come from inside it.
    EXPECT_EQ(result.plans[0].label, "Twice.dmg → A Keys.pkg");
    EXPECT_TRUE(result.flagged.empty());
    const auto skip =
        std::find(result.logLines.begin(), result.logLines.end(), "  Skipping identical package.");
    ASSERT_NE(skip, result.logLines.end());
    EXPECT_EQ(*std::prev(skip), "\nTwice.dmg → B Keys.pkg");
    EXPECT_EQ(mac.callCount("pkgutil"), 1) << "the copy is never signature-tested";
}

// Dropped items that are not used are listed once, before the scan's header line.
TEST_F(SampleMacPreview, UnhandledItemsAreListedFirst) {
    const fs::path synth = installers / std::string(SampleMac::synthPackage);
    const fs::path notes = mac.home() / "Read Me.txt";
    writeFile(notes, "hello");
    const fs::path link = mac.home() / "Link.pkg";
    // The target is a good package, so it must be the link itself that is refused.
    fs::create_symlink(synth, link);

    const BatchPreview result = preview({synth, notes, link});

    // The link was dropped last but is listed first: the list does not follow the order of
    // dropping.
    EXPECT_EQ(result.unhandledItems,
              (std::vector<std::string>{"Link.pkg (symlink, skipped)", "Read Me.txt"}));
    ASSERT_GE(result.logLines.size(), 2u);
    EXPECT_EQ(result.logLines[0], "Not handled — Link.pkg (symlink, skipped), Read Me.txt");
    // All three items count as dropped, but just the package counts as an input. The header moves
    // to the second line because the unhandled items come before it.
    EXPECT_TRUE(result.logLines[1].ends_with("   3 dropped items   1 input(s)"))
        << result.logLines[1];
    EXPECT_EQ(result.plans.size(), 1u);
}

// A copy skipped as identical to a plan that later leaves the preview in a conflict is flagged
// with that conflict, not lost.
TEST_F(SampleMacPreview, SkippedCopyOfAConflictingPlanIsFlaggedToo) {
    const fs::path a = installers / std::string(SampleMac::keysPackageA);
    const fs::path b = installers / std::string(SampleMac::keysPackageB);
    const fs::path zipped = mac.home() / "Keys Again.pkg";
    // Same bytes as package A under a new name, and last in the list, so it is skipped as
    // identical while A is still a plan.
    fs::copy_file(a, zipped);

    const BatchPreview result = preview({a, b, zipped});

    const std::string conflict =
        "Kettle Keys.vst3 is in Kettle Keys A.pkg (1.0) and Kettle Keys B.pkg (1.1). Keep one.";
    EXPECT_TRUE(result.plans.empty());
    // The third entry carries the copy's own name but the conflict text of A and B, which does not
    // mention the copy.
    EXPECT_EQ(result.flagged, (std::vector<FlaggedItem>{{"Kettle Keys A.pkg", conflict, false},
                                                        {"Kettle Keys B.pkg", conflict, false},
                                                        {"Keys Again.pkg", conflict, false}}));
}

// With no signer and no notarization, the signature check fails and its report becomes the reason.
// The package must drop out before the installer tool is asked about it.
TEST_F(SampleMacPreview, UntrustedPackageIsFlaggedBeforeAnythingReadsIt) {
    PackageSpec spec;
    spec.title = "Loose Synth";
    spec.components = {pluginComponent("com.loose.synth", "/Library/Audio/Plug-Ins/VST3",
                                       "Loose Synth.vst3", "1.0")};
    spec.signer = nullptr;
    spec.notarized = false;
    const fs::path unsigned_ = mac.home() / "Loose Synth.pkg";
    writePackage(unsigned_, spec);

    const BatchPreview result = preview({unsigned_});

    EXPECT_TRUE(result.plans.empty());
    ASSERT_EQ(result.flagged.size(), 1u);
    EXPECT_EQ(result.flagged[0].name, "Loose Synth.pkg");
    EXPECT_FALSE(result.flagged[0].isDowngrade);
    EXPECT_EQ(mac.callCount("installer"), 0) << "an untrusted package never reaches the installer";
    // The tool's report keeps its line breaks, in the reason and in the log, where each line
    // after the first is indented deeper than any line of the scan's own.
    const std::string& reason = result.flagged[0].reason;
    ASSERT_NE(reason.find(":\n   Status: no signature"), std::string::npos) << reason;
    std::string shown;
    // Each line feed gains six spaces. The status line already starts with three, so it appears in
    // the log with nine.
    for (const char c : reason) {
        shown += c == '\n' ? std::string("\n      ") : std::string(1, c);
    }
    EXPECT_TRUE(hasLine(result.logLines, "  Check Loose Synth.pkg — " + shown));
}

// The signature is present here but no longer fits the contents, so the report says invalid and
// not unsigned. The outcome is the same: no plan, one flag, and no call to the installer.
TEST_F(SampleMacPreview, PackageChangedAfterSigningIsFlaggedBeforeAnythingReadsIt) {
    const fs::path rewritten = mac.home() / "Synth.pkg";
    writeRewrittenPackage(rewritten);

    const BatchPreview result = preview({rewritten});

    EXPECT_TRUE(result.plans.empty());
    ASSERT_EQ(result.flagged.size(), 1u);
    EXPECT_NE(result.flagged[0].reason.find("package is invalid (checksum did not verify)"),
              std::string::npos)
        << result.flagged[0].reason;
    EXPECT_EQ(mac.callCount("installer"), 0);
}

TEST_F(SampleMacPreview, HugeSizeEstimatesSaturateAndWarn) {
    std::vector<fs::path> inputs;
    for (const char* name : {"Huge One", "Huge Two"}) {
        PackageSpec spec;
        spec.title = name;
        // Adding 5 skips "Huge ", giving the identifiers com.huge.One and com.huge.Two. The bundle
        // names differ as well, so the two packages do not conflict and both are planned.
        spec.components = {pluginComponent(std::string("com.huge.") + (name + 5),
                                           "/Library/Audio/Plug-Ins/VST3",
                                           std::string(name) + ".vst3", "1.0")};
        // The largest signed 64-bit number, given as kilobytes. Turning it into bytes would
        // overflow, and so would adding two such sizes; the total has to stop at the maximum
        // instead of wrapping to a negative value that would suppress the warning.
        spec.components[0].installKBytes = "9223372036854775807";
        inputs.push_back(mac.home() / (std::string(name) + ".pkg"));
        writePackage(inputs.back(), spec);
    }

    const BatchPreview result = preview(inputs);

    ASSERT_EQ(result.plans.size(), 2u);
    EXPECT_EQ(result.estimatedInstallBytes, std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(hasLine(result.logLines, "  WARNING — this may not fit on your startup disk."));
}

TEST_F(SampleMacPreview, DamagedPackageFlagsItsWholeImage) {
    const fs::path good = installers / std::string(SampleMac::keysPackageA);
    const fs::path image = mac.home() / "Mixed.dmg";
    // The names put the good package ahead of the damaged one, so the failure comes after a good
    // package has been met.
    DiskImageBuilder()
        .file("Mixed", "A Good.pkg", readFile(good))
        .file("Mixed", "B Damaged.pkg", "not a package")
        .write(image);

    // The image goes first. If its good package had left a fingerprint behind when the image
    // failed, the loose copy that follows would be skipped as identical and nothing would be
    // planned.
    const BatchPreview result = preview({image, good});

    ASSERT_EQ(result.flagged.size(), 1u);
    EXPECT_EQ(result.flagged[0].name, "Mixed.dmg");
    ASSERT_EQ(result.plans.size(), 1u) << "the good copy's fingerprint was never recorded";
    EXPECT_EQ(result.plans[0].sourceItemName, good.filename().string());
    EXPECT_FALSE(fs::exists(mac.path("/Volumes/Mixed"))) << "the failed image is detached at once";
}

// A FIFO waits for a writer that never comes: the image tool would hold the scan for its whole
// attach time-out. It is flagged without running the tool, and the rest is planned.
TEST_F(SampleMacPreview, AFifoNamedLikeADiskImageIsFlaggedWithoutHoldingTheScan) {
    const fs::path drop = mac.home() / "Drop";
    fs::create_directories(drop);
    fs::copy_file(installers / std::string(SampleMac::keysPackageA), drop / "A.pkg");
    // The name ends in .dmg, so the extension alone would send it to the image tool; the file type
    // has to be checked first.
    ASSERT_EQ(::mkfifo((drop / "X.dmg").c_str(), 0600), 0);

    const BatchPreview result = preview({drop});

    ASSERT_EQ(result.flagged.size(), 1u);
    EXPECT_EQ(result.flagged[0].name, "X.dmg");
    EXPECT_EQ(result.flagged[0].reason, "Not a regular file: " + (drop / "X.dmg").string());
    // A.pkg from the same folder is still planned: one refused item does not end the scan.
    EXPECT_EQ(result.plans.size(), 1u);
    EXPECT_EQ(mac.callCount("hdiutil"), 0);
}

// One stored entry named six hundred times in each of two layers would be 360,000 packages
// from some 100 KB; the other inputs go on.
TEST_F(SampleMacPreview, AZipNamingOneEntryManyTimesIsRefusedBeforeItIsExtracted) {
    // Writes the content once and lists it under 600 names. The other 599 entries are added empty,
    // then pointed at the first entry's header with its sizes and checksum, so each one describes
    // the same data.
    const auto fanOut = [](const std::string& extension, const std::string& content) {
        ZipWriter zip;
        zip.file("Copy 0" + extension, content);
        for (int i = 1; i < 600; ++i) {
            ZipEntry& again = zip.file("Copy " + std::to_string(i) + extension, "");
            again.localHeaderOffset = 0;
            // Both sizes are equal because the content is stored without compression.
            again.compressedSize = again.uncompressedSize =
                static_cast<std::uint32_t>(content.size());
            again.crc = static_cast<std::uint32_t>(
                ::crc32(0L, reinterpret_cast<const Bytef*>(content.data()),
                        static_cast<uInt>(content.size())));
        }
        return zip;
    };
    const fs::path package = installers / std::string(SampleMac::keysPackageA);
    const fs::path zip = mac.home() / "Fan.zip";
    // The inner ZIP lists one package 600 times and the outer lists that ZIP 600 times, so 600 ×
    // 600 names rest on a single copy of the package.
    fanOut(".zip", fanOut(".pkg", readFile(package)).bytes()).write(zip);

    const BatchPreview result = preview({zip, package});

    ASSERT_EQ(result.flagged.size(), 1u);
    EXPECT_EQ(result.flagged[0].name, "Fan.zip");
    EXPECT_EQ(result.flagged[0].reason,
              "ZIP central directory is oversized or corrupt. Inspect manually.");
    EXPECT_EQ(result.plans.size(), 1u);
    // The refusal comes from reading the directory of the ZIP, before the extraction tool starts
    // and writes anything.
    EXPECT_EQ(mac.callCount("ditto"), 0);
}

// A crafted name must not be able to fake a log line of its own.
TEST_F(SampleMacPreview, LineFeedsInNamesStayInsideTheirLogLine) {
    const fs::path drop = mac.home() / "Drop";
    fs::create_directories(drop);
    const std::string name = "New\nline.pkg";
    fs::copy_file(installers / std::string(SampleMac::keysPackageA), drop / name);
    // Written out unchanged, the second half of this name would look like one of the scan's own "
    // Check" lines.
    writeFile(drop / "Other\n  Check nothing.pkg", "not a package");

    const BatchPreview result = preview({drop});

    ASSERT_EQ(result.plans.size(), 1u);
    // The leading line feed belongs to the scan's title line; the one inside the name has become a
    // question mark.
    EXPECT_TRUE(hasLine(result.logLines, "\nNew?line.pkg"));
    EXPECT_TRUE(std::any_of(result.logLines.begin(), result.logLines.end(), [](const auto& line) {
        return line.starts_with("  Check Other?  Check nothing.pkg — ");
    }));
    // A tool's own line breaks stay, each followed by an indentation no line of ours has.
    for (const std::string& line : result.logLines) {
        // The search starts at 1 to pass over a title's own leading line feed. The seven
        // characters compared are a line feed and six spaces; a shorter indentation, or a line
        // that ends too soon, fails.
        for (auto at = line.find('\n', 1); at != std::string::npos; at = line.find('\n', at + 1)) {
            EXPECT_EQ(line.substr(at, 7), "\n      ") << line;
        }
    }
    // The callback must receive the cleaned lines too, not just the stored log.
    EXPECT_EQ(delivered, result.logLines);
}

// A bundle of a disabled format is planned as skipped without a signature check; such a plan
// counts neither as an install nor as a version to check, and the summary is logged all the same.
TEST_F(SampleMacPreview, SummaryWithNothingToInstall) {
    // The bundle is validly signed, so it is the disabled CLAP format that makes the plan skipped.
    const fs::path clap =
        SampleMac::signedBundle(mac.home() / "Keys.clap", "com.kettle.keys", "1.0");
    const BatchPreview result = preview({clap, installers / std::string(SampleMac::uninstaller)});

    ASSERT_EQ(result.plans.size(), 1u);
    EXPECT_EQ(status(result.plans[0]), PlanStatus::skipped);
    EXPECT_EQ(mac.callCount("codesign"), 0);
    EXPECT_EQ(result.estimatedInstallBytes, 0);
    const auto& log = result.logLines;
    EXPECT_TRUE(hasLine(log, "  0 install(s) before skipping up-to-date items, 0 plugin "
                             "version(s) to check, 0 file(s) needing attention"));
    // With an estimate of zero, no line starting with "  Up to " may appear.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                             [](const std::string& line) { return line.starts_with("  Up to "); }));
    EXPECT_TRUE(hasLine(log, "  Skipped as a possible uninstaller — Uninstall Kettle Synth.pkg"));
    // Two items were dropped but one counts as input, since the uninstaller is set aside.
    EXPECT_TRUE(log[1].ends_with("   2 dropped items   1 input(s)")) << log[1];
}

// Closes the session from inside the log callback, at the first line that names the Echo package.
// The scan is then in the second of three inputs, and it has to end with an exception instead of
// returning a partial preview. buildPreview is called directly because the fixture's callback only
// collects lines.
TEST_F(SampleMacPreview, ClosedSessionStopsBeforeTheNextInput) {
    std::vector<fs::path> inputs = {installers / std::string(SampleMac::synthPackage),
                                    installers / std::string(SampleMac::echoZip),
                                    installers / std::string(SampleMac::keysPackageA)};
    bool closed = false;
    EXPECT_EQ(problemOf([&] {
                  BatchEngine::buildPreview(
                      inputs, {}, enabled, *session, [&](const std::string& line) {
                          // The flag limits the close to the first matching line.
                          if (!closed && line.find(SampleMac::echoPackage) != std::string::npos) {
                              closed = true;
                              session->close();
                          }
                      });
              }),
              "This scan was replaced by a newer one.");
    // Shows that the exception followed the close and did not come from an earlier failure.
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace bramlet::test
