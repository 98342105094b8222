// The second pass: archives opened layer by layer, with display paths, notes and refusals.
#include "Vessik/archive/ArchiveScanner.hpp"
#include "Vessik/archive/ArchiveSession.hpp"

#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/ZipWriter.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using bramlet::test::DiskImageBuilder;
using bramlet::test::MacRoot;
using bramlet::test::ZipWriter;
using vessik::ArchiveSession;
using vessik::SkippedUninstaller;
using vessik::ArchiveScanner::Candidate;
using vessik::ArchiveScanner::ScanContext;
namespace fs = std::filesystem;

// Gives the bundle the two parts that make a plug-in complete for the scanner: the info file and
// the code folder. The builder is returned so that calls can be chained.
DiskImageBuilder& addBundle(DiskImageBuilder& image, const std::string& volume,
                            const std::string& path) {
    return image.file(volume, path + "/Contents/Info.plist", "<plist version=\"1.0\"/>")
        .folder(volume, path + "/Contents/MacOS");
}

// Each test gets a fresh root, session and context. The helpers share them, so devices, notes and
// log lines add up over several calls within one test.
class ArchiveExpansion : public testing::Test {
protected:
    // The name given here is also the first part of every display path expected from this image.
    fs::path image(const DiskImageBuilder& builder, const std::string& name) {
        const fs::path path = mac.home() / "Downloads" / name;
        builder.write(path);
        return path;
    }
    // The empty prefix and depth 0 are what a dropped item starts with; nested layers get a longer
    // prefix and a greater depth.
    std::vector<Candidate> expand(const fs::path& candidate, int depth = 0) {
        return vessik::ArchiveScanner::expandArchive(candidate, session, context, depth, "");
    }
    // Returns the message of the problem raised while expanding; candidates found before it are
    // lost with the exception.
    std::string failure(const fs::path& candidate) {
        return bramlet::test::problemOf([&] { expand(candidate); });
    }

    // Members are destroyed in reverse order. The session releases its devices and folders in its
    // destructor, so mac has to be declared before it and outlive it. In the same way log comes
    // before context, whose callback writes to it.
    MacRoot mac;
    ArchiveSession session;
    std::vector<std::string> log;
    ScanContext context{{}, [this](const std::string& line) { log.push_back(line); }};
};

TEST_F(ArchiveExpansion, PackagesAndBundlesAreCandidatesAsTheyAre) {
    const fs::path pkg = mac.home() / "Suite.pkg";
    bramlet::test::writeFile(pkg, "xar!");
    // Depth 7 is far beyond the layer limit, yet the package passes: the limit counts archives to
    // open, not the candidates inside them. The prefix is simply put before the file name.
    EXPECT_EQ(vessik::ArchiveScanner::expandArchive(pkg, session, context, 7, "A.zip → "),
              (std::vector<Candidate>{{pkg, "A.zip → Suite.pkg"}}));
    // The upper-case extension must be recognised as well. The folder is empty, so at this point a
    // plug-in is accepted by its extension alone, without a look at its contents.
    const fs::path bundle = mac.home() / "Synth.VST3";
    fs::create_directories(bundle);
    EXPECT_EQ(expand(bundle, 5), (std::vector<Candidate>{{bundle, "Synth.VST3"}}));

    // A package has to be a single file; a directory with a package extension is refused with a
    // message of its own.
    fs::create_directories(mac.home() / "Legacy.mpkg/Contents");
    EXPECT_EQ(failure(mac.home() / "Legacy.mpkg"),
              "Legacy.mpkg is a legacy directory package. Inspect it manually.");
    bramlet::test::writeFile(mac.home() / "notes.txt", "x");
    EXPECT_EQ(failure(mac.home() / "notes.txt"), "Unsupported file format: notes.txt");
    // None of these items is a disk image, so the image tool must not have been started.
    EXPECT_EQ(mac.callCount("hdiutil"), 0);
}

TEST_F(ArchiveExpansion, ListsEveryVolumeDepthFirstWithDisplayPaths) {
    DiskImageBuilder builder;
    // The files are added out of order on purpose, so that the expected list proves sorting and
    // not the order of insertion.
    builder.file("Suite", "b.pkg", "xar!")
        .file("Suite", "A/z.pkg", "xar!")
        .file("Suite", "c.pkg", "xar!");
    addBundle(builder, "Suite", "Plug-Ins/Deep/Synth.vst3");
    // Neither symlink is followed: b.pkg is found once, and nothing from /Applications turns up.
    // Unlike in the first pass, a skipped link leaves no note here.
    builder.symlink("Suite", "Applications", "/Applications")
        .symlink("Suite", "Linked.pkg", "b.pkg")
        .file("Suite", ".DS_Store", "junk")
        .file("Suite", "__MACOSX/._b.pkg", "fork")
        .file("Suite", "Read Me.txt", "text");
    addBundle(builder, "Second", "Effect.component");
    const fs::path dmg = image(builder, "Suite.dmg");

    const auto found = expand(dmg);
    const fs::path suite = mac.path("/Volumes/Suite");
    // Names are sorted without regard to letter case, folder by folder: A, b, c, Plug-Ins. Plain
    // byte order would put "Plug-Ins" before "b.pkg". The second volume follows only after the
    // first is finished, and volume names do not appear in the display paths.
    EXPECT_EQ(found,
              (std::vector<Candidate>{
                  {suite / "A/z.pkg", "Suite.dmg → A/z.pkg"},
                  {suite / "b.pkg", "Suite.dmg → b.pkg"},
                  {suite / "c.pkg", "Suite.dmg → c.pkg"},
                  {suite / "Plug-Ins/Deep/Synth.vst3", "Suite.dmg → Plug-Ins/Deep/Synth.vst3"},
                  {mac.path("/Volumes/Second/Effect.component"), "Suite.dmg → Effect.component"},
              }));
    EXPECT_TRUE(context.unhandled.empty()); // plain files are no notes inside archives
    EXPECT_TRUE(log.empty());
    // Two volumes came from one image, but the session keeps the device, which is what has to be
    // detached, and so holds one entry.
    EXPECT_EQ(session.mountedDevices(), std::vector<std::string>{"/dev/disk4"});
}

TEST_F(ArchiveExpansion, NotesWhatAnArchiveAlsoHolds) {
    DiskImageBuilder builder;
    builder.file("V", "Suite.pkg", "xar!").folder("V", "Tool.app/Contents");
    // Broken.clap lacks the info file and the code folder and so is noted. Docs.zip is a directory
    // despite its extension: it is walked like any other folder, which is why its package is
    // joined with "/" and not with an arrow.
    builder.folder("V", "Broken.clap/Contents").folder("V", "Docs.zip"); // a folder: opened
    builder.file("V", "Docs.zip/Manual.pkg", "xar!");
    const fs::path dmg = image(builder, "Suite.dmg");
    // This entry must be gone afterwards: expanding an archive starts its notes anew, so that its
    // log line names only its own contents.
    context.unhandled = {"left over from the first pass"};
    const auto found = expand(dmg);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].displayPath, "Suite.dmg → Docs.zip/Manual.pkg");
    EXPECT_EQ(found[1].displayPath, "Suite.dmg → Suite.pkg");
    EXPECT_EQ(context.unhandled,
              (std::vector<std::string>{"Broken.clap (not a Mac plugin)", "Tool.app"}));
    // All notes of one archive go into a single line, which starts with a line break to set it
    // apart from the output before it.
    EXPECT_EQ(log, std::vector<std::string>{"\nSuite.dmg also contains items this script does not "
                                            "handle — Broken.clap (not a Mac plugin), Tool.app"});
}

TEST_F(ArchiveExpansion, AnArchiveWithNothingUsableFails) {
    struct Case {
        std::string name;
        std::vector<std::string> apps;
        std::string message;
    };
    // Up to five names are listed in full; from the sixth on, the message ends in "and more". The
    // Seven case adds its apps from G down to A and still expects A to E, so the names are sorted
    // before the list is cut.
    const std::vector<Case> cases = {
        {"Empty.dmg", {}, "No package or Mac plugin in Empty.dmg. Install it manually."},
        {"Five.dmg",
         {"A.app", "B.app", "C.app", "D.app", "E.app"},
         "No package or Mac plugin in Five.dmg. It contains A.app, B.app, C.app, D.app, E.app. "
         "Install it manually."},
        {"Seven.dmg",
         {"G.app", "F.app", "E.app", "D.app", "C.app", "B.app", "A.app"},
         "No package or Mac plugin in Seven.dmg. It contains A.app, B.app, C.app, D.app, E.app "
         "and more. Install it manually."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskImageBuilder builder;
        // These files must not be mentioned in the message: Empty.dmg holds nothing else and is
        // still reported without a list of contents.
        builder.file("V", "__MACOSX/._x", "fork")
            .file("V", ".DS_Store", "x")
            .file("V", "a.txt", "x");
        for (const auto& app : c.apps) {
            builder.folder("V", app + "/Contents/MacOS");
        }
        EXPECT_EQ(failure(image(builder, c.name)), c.message);
    }
    EXPECT_EQ(session.mountedDevices().size(), cases.size()); // still attached, closed later
    // What the archive holds is part of the failure message here, so it is not logged as a note as
    // well.
    EXPECT_TRUE(log.empty());
}

TEST_F(ArchiveExpansion, SetsAsideUninstallersInsideArchivesUnderTheirFullLabel) {
    DiskImageBuilder builder;
    builder.file("V", "Suite.pkg", "xar!").file("V", "Uninstall Suite.pkg", "xar!");
    // A folder with an uninstaller-like name is set aside as a whole: Other.pkg inside it gets no
    // entry of its own. The text file could not be installed anyway and is left out silently.
    builder.file("V", "Remover Tools/Other.pkg", "xar!").file("V", "Uninstall.txt", "x");
    const fs::path dmg = image(builder, "Suite.dmg");
    EXPECT_EQ(expand(dmg).size(), 1u);
    // The label shows the way through the archives, while allowName is the bare name that a later
    // scan can be given to let the item through.
    EXPECT_EQ(context.skippedUninstallers,
              (std::vector<SkippedUninstaller>{
                  {.label = "Suite.dmg → Remover Tools", .allowName = "Remover Tools"},
                  {.label = "Suite.dmg → Uninstall Suite.pkg", .allowName = "Uninstall Suite.pkg"},
              }));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Skipping possible uninstaller — Suite.dmg → Remover Tools",
                       "Skipping possible uninstaller — Suite.dmg → Uninstall Suite.pkg"}));

    // Allowed by the bare name or by the full label, in any letter case.
    for (const std::set<std::string>& allow :
         {std::set<std::string>{"uninstall suite.pkg", "REMOVER TOOLS"},
          std::set<std::string>{"SUITE.DMG → Uninstall Suite.pkg", "suite.dmg → remover tools"}}) {
        ScanContext allowing(allow, [](const std::string&) {});
        const auto found = vessik::ArchiveScanner::expandArchive(dmg, session, allowing, 0, "");
        // Once allowed, the folder is entered and its package listed. Together with Suite.pkg,
        // which is in neither list of names, that makes three.
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0].displayPath, "Suite.dmg → Remover Tools/Other.pkg");
        EXPECT_EQ(found[2].displayPath, "Suite.dmg → Uninstall Suite.pkg");
        EXPECT_TRUE(allowing.skippedUninstallers.empty());
    }
}

TEST_F(ArchiveExpansion, OpensThreeLayersAndRefusesTheFourth) {
    // Each image holds the next one in a folder of its own; the innermost holds a package.
    auto nested = [&](int layers) {
        // The images are built from the inside out, because an outer one needs the finished bytes
        // of the next. For three layers, L3 gets the package, then L2 gets Inner/L3.dmg, then L1
        // gets Inner/L2.dmg, and L1 is saved as Nest3.dmg.
        DiskImageBuilder innermost;
        innermost.file("L" + std::to_string(layers), "Suite.pkg", "xar!");
        std::string bytes = innermost.bytes();
        for (int layer = layers - 1; layer >= 1; --layer) {
            DiskImageBuilder outer;
            outer.file("L" + std::to_string(layer), "Inner/L" + std::to_string(layer + 1) + ".dmg",
                       bytes);
            bytes = outer.bytes();
        }
        const fs::path path = mac.home() / ("Nest" + std::to_string(layers) + ".dmg");
        bramlet::test::writeFile(path, bytes);
        return path;
    };
    const auto found = expand(nested(3));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].displayPath, "Nest3.dmg → Inner/L2.dmg → Inner/L3.dmg → Suite.pkg");
    EXPECT_EQ(found[0].path, mac.path("/Volumes/L3/Suite.pkg"));

    EXPECT_EQ(failure(nested(4)), "More than three layers of archives. Extract manually.");
    // Nest3 and Nest4 add three devices each. The fourth layer of Nest4 is refused before it is
    // attached, otherwise there would be seven.
    EXPECT_EQ(session.mountedDevices().size(), 6u); // every layer opened stays registered
    session.close();
    EXPECT_TRUE(fs::is_empty(mac.path("/Volumes")));
}

// An archive of archives multiplies what each of them holds; what the input's ZIP archives hold
// in all layers together is charged before each layer is extracted.
TEST_F(ArchiveExpansion, BoundsTheEntriesAndBytesOfAllLayersTogether) {
    ZipWriter inner;
    inner.file("Suite A.pkg", "xar!");
    inner.file("Suite B.pkg", "xar!");
    inner.file("Suite C.pkg", "xar!");
    const std::string innerBytes = inner.bytes();
    ZipWriter outer;
    outer.file("One.zip", innerBytes);
    outer.file("Two.zip", innerBytes);
    const fs::path zip = mac.home() / "Outer.zip";
    outer.write(zip);
    // The outer archive has two entries and each inner one three, so 8 in all. For the bytes, the
    // two inner archives count in full as contents of the outer one, and each then adds three
    // files of 4 bytes, or 12.
    const std::uint64_t entries = 2 + 3 + 3;
    const std::int64_t bytes = 2 * static_cast<std::int64_t>(innerBytes.size()) + 2 * 12;
    struct Case {
        const char* label;
        vessik::ArchiveScanner::ZipBudget budget;
        std::string outcome; // empty: the six packages are found
        int extractions;
    };
    // The limit itself is still allowed. With 7 entries, the outer archive leaves 5 and One.zip 2,
    // so Two.zip with its 3 is refused after two extractions. With one byte less, Two.zip needs 12
    // and finds 11. With 1 entry, the outer archive is refused before anything is extracted. The
    // messages name 100000 and 64.0 GB whatever budget is set here.
    const Case cases[] = {
        {"exactly enough", {entries, bytes}, "", 3},
        {"one entry too few",
         {entries - 1, bytes},
         "The archives of this input hold more than 100000 entries in all. Extract manually.",
         2},
        {"one byte too few",
         {entries, bytes - 1},
         "The archives of this input expand to more than 64.0 GB in all. Extract manually.",
         2},
        {"the outer layer alone too large",
         {1, bytes},
         "The archives of this input hold more than 100000 entries in all. Extract manually.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The call log covers the whole test, so each case counts only the calls made since this
        // point.
        const int before = mac.callCount("ditto");
        // Set anew for each case, so that none depends on what an earlier one used up.
        context.zipBudget = c.budget;
        // Stays empty when expanding throws, hence the expected 0 for every refused case.
        std::vector<Candidate> found;
        const std::string problem =
            bramlet::test::problemIfAny([&] { found = expand(zip); }).value_or("");
        EXPECT_EQ(problem, c.outcome);
        EXPECT_EQ(found.size(), c.outcome.empty() ? 6u : 0u);
        EXPECT_EQ(mac.callCount("ditto") - before, c.extractions);
    }
}

TEST_F(ArchiveExpansion, OneBadNestedItemFailsTheWholeInput) {
    DiskImageBuilder builder;
    // The good package sorts first and is no problem in itself, yet nothing is returned: a failure
    // further on rejects the whole image. The message carries the full display path, so the user
    // can find the item in question.
    builder.file("V", "A Good.pkg", "xar!").folder("V", "Old.pkg/Contents");
    EXPECT_EQ(failure(image(builder, "Suite.dmg")),
              "Suite.dmg → Old.pkg is a legacy directory package. Inspect it manually.");

    // The same holds for a nested archive with nothing usable in it, even though the outer one
    // holds a package.
    DiskImageBuilder inner;
    inner.file("Inner", "readme.txt", "x");
    DiskImageBuilder outer;
    outer.file("V", "A Good.pkg", "xar!").file("V", "Extras/Empty.dmg", inner.bytes());
    EXPECT_EQ(failure(image(outer, "Outer.dmg")),
              "No package or Mac plugin in Outer.dmg → Extras/Empty.dmg. Install it manually.");
}

// hdiutil would wait on a FIFO for the whole attach time-out.
TEST_F(ArchiveExpansion, AnImageThatIsNoRegularFileIsRefusedBeforeHdiutilRuns) {
    const fs::path fifo = mac.home() / "Downloads/X.dmg";
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The check has to look at what the link leads to, while the message names the path as it was
    // given.
    const fs::path link = mac.home() / "Downloads/Link.dmg";
    fs::create_symlink(fifo, link);
    for (const fs::path& image : {fifo, link}) {
        EXPECT_EQ(failure(image), "Not a regular file: " + image.string());
    }
    EXPECT_EQ(mac.callCount("hdiutil"), 0);
    EXPECT_TRUE(session.mountedDevices().empty());
}

TEST_F(ArchiveExpansion, AnImageThatCannotBeAttachedFailsWithTheToolsError) {
    const fs::path fake = mac.home() / "Fake.dmg";
    bramlet::test::writeFile(fake, "not an image");
    EXPECT_EQ(failure(fake), "hdiutil failed (1) — hdiutil: attach failed - image not recognized");
    // A device is registered only after a successful attach, so a failed one leaves the session
    // nothing to detach.
    EXPECT_TRUE(session.mountedDevices().empty());
}

} // namespace
