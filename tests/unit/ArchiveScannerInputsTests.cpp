// The first pass over dropped items: what becomes a candidate, what is noted, what is set aside.
#include "Vessik/archive/ArchiveScanner.hpp"

#include "tests/support/MacRoot.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

namespace {

using bramlet::test::MacRoot;
using bramlet::test::writeFile;
using vessik::SkippedUninstaller;
using vessik::ArchiveScanner::ScanContext;
namespace fs = std::filesystem;

// Writes the two parts that the scanner asks of a plug-in bundle. The extension is up to the
// caller, so the same helper also makes complete bundles that are no plug-ins, such as an app.
void makeBundle(const fs::path& bundle) {
    writeFile(bundle / "Contents/Info.plist", "<plist version=\"1.0\"><dict/></plist>");
    fs::create_directories(bundle / "Contents/MacOS");
}

class ScanInputs : public testing::Test {
protected:
    // Every call starts with a new context, so notes and skipped uninstallers belong to the latest
    // call. The log is not reset: a test that calls this repeatedly has to clear it itself.
    std::vector<fs::path> expand(const std::vector<fs::path>& dropped,
                                 const std::set<std::string>& allow = {}) {
        context = ScanContext(allow, [this](const std::string& line) { log.push_back(line); });
        return vessik::ArchiveScanner::expandInputs(dropped, context);
    }
    fs::path file(const std::string& name, const std::string& bytes = "x") {
        writeFile(drop / name, bytes);
        return drop / name;
    }

    // The order matters: drop is computed from mac, so mac has to be initialised first.
    MacRoot mac;
    fs::path drop = mac.home() / "Desktop";
    ScanContext context{{}, nullptr};
    std::vector<std::string> log;
};

TEST_F(ScanInputs, ADroppedFolderIsLookedIntoOneLevelDeep) {
    // The folder mixes candidates with a text file, a hidden package and subfolders. Only the
    // plain subfolder leaves a note; the others that are not taken are passed over silently,
    // although a text file dropped on its own would be noted.
    const fs::path folder = drop / "Vendor";
    writeFile(folder / "B.pkg", "xar!");
    writeFile(folder / "a.zip", "PK");
    writeFile(folder / "notes.txt", "read me");
    writeFile(folder / "Extras/Deep.pkg", "xar!");
    writeFile(folder / ".hidden.pkg", "xar!");
    makeBundle(folder / "Synth.vst3");
    fs::create_directories(folder / "Uninstallers"); // uninstaller-like, but not opened here
    // The order ignores letter case: byte order would put "B.pkg" before "a.zip". Deep.pkg is
    // missing because Extras is not opened.
    EXPECT_EQ(expand({folder}),
              (std::vector<fs::path>{folder / "a.zip", folder / "B.pkg", folder / "Synth.vst3"}));
    EXPECT_EQ(context.unhandled, std::vector<std::string>{"Extras (folder, not opened)"});
    EXPECT_TRUE(context.skippedUninstallers.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(ScanInputs, KeepsTheFirstOfItemsThatDifferOnlyInLetterCase) {
    const fs::path upper = file("SUITE.pkg");
    const fs::path lower = file("Suite.pkg");
    // The dots are resolved in the text of the path, so it does not matter that folder x was never
    // made. All four then differ at most in letter case, and the first one given is kept as it was
    // spelled.
    EXPECT_EQ(expand({lower, drop / "." / "Suite.pkg", upper, drop / "x/../Suite.pkg"}),
              std::vector<fs::path>{lower});
}

TEST_F(ScanInputs, NotesWhatItCannotUse) {
    const fs::path text = file("notes.txt");
    const fs::path target = file("Real.pkg");
    fs::create_symlink(target, drop / "Link.pkg");
    makeBundle(drop / "Tool.app");
    // This bundle has its info file but no code folder, and that alone makes it unusable.
    fs::create_directories(drop / "Broken.vst3/Contents");
    writeFile(drop / "Broken.vst3/Contents/Info.plist", "<plist/>");
    fs::create_directories(drop / "Old.pkg");
    // The missing package yields neither a candidate nor a note. The link is not followed,
    // although its target is a usable package.
    const auto found = expand({text, drop / "Link.pkg", drop / "Tool.app", drop / "Broken.vst3",
                               drop / "missing.pkg", drop / "Old.pkg"});
    EXPECT_EQ(found, std::vector<fs::path>{drop / "Old.pkg"}); // expansion refuses it later
    // The notes come out sorted without regard to letter case, not in the order in which the items
    // were dropped.
    EXPECT_EQ(context.unhandled,
              (std::vector<std::string>{"Broken.vst3 (not a Mac plugin)",
                                        "Link.pkg (symlink, skipped)", "notes.txt", "Tool.app"}));
}

TEST_F(ScanInputs, SetsAsideUninstallersUnlessAllowedByName) {
    struct Case {
        std::string name;
        bool uninstaller;
    };
    // The word has to stand alone: a space, hyphen, underscore or the dot of the extension may
    // border it, but no letter. So "Tool-remove" and "Remover" match, while "Suiteremove",
    // "RemoveTool" and "Removed" do not.
    const std::vector<Case> cases = {
        {"Uninstall Suite.pkg", true}, {"Remove Tool.pkg", true},   {"Tool-remove.dmg", true},
        {"tool_remove.zip", true},     {"Suite Remover.pkg", true}, {"Removed.pkg", false},
        {"Suiteremove.pkg", false},    {"RemoveTool.pkg", false},   {"Removal.mpkg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path item = file(c.name);
        const auto found = expand({item});
        EXPECT_EQ(found.empty(), c.uninstaller);
        if (c.uninstaller) {
            EXPECT_EQ(log, std::vector<std::string>{"Skipping possible uninstaller — " + c.name});
            EXPECT_EQ(context.skippedUninstallers,
                      (std::vector<SkippedUninstaller>{{.label = c.name, .allowName = c.name}}));
            std::string shouted;
            for (char ch : c.name) {
                // std::toupper is undefined for negative values, which a plain char can have,
                // hence the cast to unsigned char.
                shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            // Cleared here because the second call adds to the same log.
            log.clear();
            // The name is allowed in capitals only, so this passes just when the comparison
            // ignores letter case.
            EXPECT_EQ(expand({item}, {shouted}), std::vector<fs::path>{item});
            EXPECT_TRUE(context.skippedUninstallers.empty());
        }
        EXPECT_TRUE(log.empty() || c.uninstaller);
        log.clear();
        fs::remove(item);
    }
}

TEST_F(ScanInputs, UninstallerLikeBundlesAndFilesPassWithoutANote) {
    makeBundle(drop / "Uninstall Helper.vst3"); // a complete plug-in is taken whatever its name
    makeBundle(drop / "Uninstaller.app");
    const fs::path text = file("Uninstall notes.txt");
    // An ordinary app or text file dropped like this would be noted; with an uninstaller-like name
    // both are left out silently.
    EXPECT_EQ(expand({drop / "Uninstall Helper.vst3", drop / "Uninstaller.app", text}),
              std::vector<fs::path>{drop / "Uninstall Helper.vst3"});
    EXPECT_TRUE(context.unhandled.empty());
    EXPECT_TRUE(context.skippedUninstallers.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(ScanInputs, AFolderThatCannotBeListedIsThrown) {
    // The error has to reach the caller, since an empty list would look the same as an empty
    // folder.
    EXPECT_THROW(vessik::ArchiveScanner::listDirectory(drop / "Gone", false, context, ""),
                 std::system_error);
}

TEST(ScanStandardizedInputs, ResolvesDotsAndTrailingSeparatorsInOrder) {
    // The results keep the order of the inputs. A trailing separator is dropped except where it is
    // the whole path, and ".." directly below the root stays at the root, so "/../y.zip" becomes
    // "/y.zip".
    EXPECT_EQ(vessik::ArchiveScanner::standardizedInputs(
                  {"/a/./b/../c.pkg", "/x/Synth.vst3/", "/", "/../y.zip"}),
              (std::vector<fs::path>{"/a/c.pkg", "/x/Synth.vst3", "/", "/y.zip"}));
}

TEST(ScanBundles, APlugInBundleNeedsItsInfoFileAndCodeFolder) {
    MacRoot mac;
    const fs::path base = mac.home();
    makeBundle(base / "Good.component");
    // Complete in its contents, but the extension is not one of a plug-in.
    makeBundle(base / "Good.app");
    fs::create_directories(base / "NoCode.vst/Contents");
    writeFile(base / "NoCode.vst/Contents/Info.plist", "<plist/>");
    // Both names exist here, but the info file is a folder; in CodeFile below, the code folder is
    // a file. Finding the names is therefore not enough, their kind has to match too.
    fs::create_directories(base / "InfoFolder.clap/Contents/Info.plist");
    fs::create_directories(base / "InfoFolder.clap/Contents/MacOS");
    writeFile(base / "CodeFile.aaxplugin/Contents/Info.plist", "<plist/>");
    writeFile(base / "CodeFile.aaxplugin/Contents/MacOS", "");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Good.component", true},   {"Good.app", false},           {"NoCode.vst", false},
        {"InfoFolder.clap", false}, {"CodeFile.aaxplugin", false}, {"Missing.vst3", false},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(vessik::ArchiveScanner::isMacPluginBundle(base / name), expected) << name;
    }
}

// The walk must not need stack per folder level: a tree almost as deep as a path allows is
// listed on a thread whose stack would not hold a frame per level.
TEST(ScanDeepTrees, WalksAVeryDeepFolderOnASmallStack) {
    MacRoot mac;
    const fs::path top = mac.home() / "deep";
    fs::path bottom = top;
    fs::create_directory(top);
    // Each level adds the two characters "/d", so 2000 characters make roughly 1000 levels, a
    // little fewer because of the leading path.
    while (bottom.string().size() < 2000) { // about 1000 levels
        bottom /= "d";
        fs::create_directory(bottom);
    }
    writeFile(bottom / "Bottom.pkg", "xar!");
    writeFile(top / "d/Early.pkg", "xar!");

    // Carries the input and the results across the thread boundary. It needs no lock, because the
    // test reads it only after the join.
    struct Job {
        fs::path top;
        std::vector<fs::path> found;
        bool threw = false;
    } job{top, {}, false};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 128 KiB over about 1000 levels leaves some 131 bytes per level, too little for a recursive
    // call that keeps a path of its own.
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    // Only a lambda without captures converts to the function pointer that pthread_create takes,
    // so the job travels through the void pointer.
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* raw) -> void* {
                      auto* job = static_cast<Job*>(raw);
                      // An exception that left the thread function would end the whole process, so
                      // it is turned into a flag that the test can check.
                      try {
                          ScanContext context({}, [](const std::string&) {});
                          job->found = vessik::ArchiveScanner::listDirectory(job->top, true,
                                                                             context, "X → ");
                      } catch (...) {
                          job->threw = true;
                      }
                      return nullptr;
                  },
                  &job),
              0);
    // The job lives on this stack and is written by the thread, so the join has to come before any
    // look at the results.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_FALSE(job.threw);
    // "d" sorts before "Early.pkg": depth first, so the bottom comes first.
    EXPECT_EQ(job.found, (std::vector<fs::path>{bottom / "Bottom.pkg", top / "d/Early.pkg"}));
}

} // namespace
