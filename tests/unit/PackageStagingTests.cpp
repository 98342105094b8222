// Staging copies of packages for the runner, and the runner's choice of what to read.
#include "Vessik/base/FileTree.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/batch/PackageStaging.hpp"
#include "Vessik/inspection/PackageInspector.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/OrdinaryUserChild.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using namespace vessik;
using PackageStaging::FileManager;

// The run folder lies inside the temporary root that stage() passes on, while Downloads lies
// outside it, so packages in Downloads need a copy and those under mac.tmp() do not. GoogleTest
// builds a new fixture for each test, so the log and the stop counter start fresh there but
// accumulate over several stage() calls within one test.
class Staging : public ::testing::Test {
protected:
    MacRoot mac;
    // Members are initialised in declaration order, so mac has to stay above the two paths that
    // are derived from it.
    fs::path runFolder = mac.tmp() / "run";
    fs::path downloads = mac.home() / "Downloads";
    std::vector<std::string> log;
    int stopAfter = -1; // stop test answers yes from this call on (-1: never)
    int stopCalls = 0;

    void SetUp() override { fs::create_directories(runFolder); }

    InstallPlan plan(const fs::path& package, std::string label) {
        InstallPlan p;
        p.packagePath = package.string();
        p.label = std::move(label);
        return p;
    }

    // Runs the real stagePlans with callbacks that write into the fixture. Tests that need a
    // failure or a certain amount of free space pass their own FileManager, usually the standard
    // one with a single function replaced.
    std::vector<InstallPlan> stage(const std::vector<InstallPlan>& plans,
                                   const FileManager& files = FileManager::standard()) {
        return PackageStaging::stagePlans(
            plans, runFolder, mac.tmp(),
            [this] { return stopAfter >= 0 && stopCalls++ >= stopAfter; },
            [this](const std::string& line) { log.push_back(line); }, files);
    }
};

// A folder's number is the plan's position in the list, not a count of copies made. Plan 0 needs
// no copy, so the others land in "1" and "2" and no folder "0" appears.
TEST_F(Staging, CopiesPackagesAndBundlesIntoNumberedFolders) {
    writeFile(downloads / "Synth.pkg", "xar!package");
    const fs::path bundle = downloads / "Synth.vst3";
    writeFile(bundle / "Contents/Info.plist", "plist");
    writeFile(bundle / "Contents/MacOS/Synth", "code!");
    // The relative target keeps the link valid inside the copy too; the copy must hold a link
    // here, not a second file with the code.
    fs::create_symlink("MacOS/Synth", bundle / "Contents/Alias");
    writeFile(mac.tmp() / "plugin-zip-1/Unzipped.pkg", "xar!");

    const auto staged =
        stage({plan(mac.tmp() / "plugin-zip-1/Unzipped.pkg", "Unzipped"),
               plan(downloads / "Synth.pkg", "Synth"), plan(bundle, "Synth bundle")});
    ASSERT_EQ(staged.size(), 3u);
    EXPECT_EQ(staged[0].stagedPath, std::nullopt) << "already in the temporary folder";
    EXPECT_EQ(staged[1].stagedPath, (runFolder / "1/Synth.pkg").string());
    EXPECT_EQ(readFile(runFolder / "1/Synth.pkg"), "xar!package");
    EXPECT_EQ(staged[2].stagedPath, (runFolder / "2/Synth.vst3").string());
    EXPECT_EQ(readFile(runFolder / "2/Synth.vst3/Contents/MacOS/Synth"), "code!");
    EXPECT_TRUE(fs::is_symlink(runFolder / "2/Synth.vst3/Contents/Alias"));
    EXPECT_FALSE(fs::exists(runFolder / "0"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(staged[1].packagePath, (downloads / "Synth.pkg").string()) << "nothing else changes";
}

TEST_F(Staging, TemporaryRootTestIgnoresCaseAndNeedsASlash) {
    // The temporary root itself is not inside itself, and a sibling that only shares its name's
    // beginning is not inside either.
    writeFile(mac.tmp() / "a/In.pkg", "x");
    // Joined as text on purpose: the / operator would put the file inside the temporary root,
    // while this makes a sibling folder whose name is the root's name followed by 2.
    writeFile(mac.tmp().string() + "2/Near.pkg", "x");
    InstallPlan differentCase = plan(mac.tmp() / "a/In.pkg", "In");
    const std::string original = differentCase.packagePath;
    std::string shouted = original;
    // Starting at the length of mac.root() leaves the host's own part of the path as it is and
    // changes case only below the fixture's root.
    for (std::size_t i = mac.root().string().size(); i < shouted.size(); ++i) {
        // std::toupper is undefined for negative values other than EOF, and a plain char may be
        // negative for non-ASCII bytes, hence the cast to unsigned char first.
        shouted[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(shouted[i])));
    }
    differentCase.packagePath = shouted;
    const auto staged = stage({differentCase, plan(mac.tmp().string() + "2/Near.pkg", "Near")});
    EXPECT_EQ(staged[0].stagedPath, std::nullopt);
    EXPECT_EQ(staged[1].stagedPath, (runFolder / "1/Near.pkg").string());
}

TEST_F(Staging, StopBetweenPlansLeavesTheRestUnchanged) {
    for (const char* name : {"A.pkg", "B.pkg", "C.pkg"}) {
        writeFile(downloads / name, name);
    }
    stopAfter = 1; // the stop is requested while the first copy is made
    const auto staged = stage({plan(downloads / "A.pkg", "A"), plan(downloads / "B.pkg", "B"),
                               plan(downloads / "C.pkg", "C")});
    // The result keeps one entry per input plan even after a stop, in the same order, so callers
    // can go on matching by index. A's finished copy is kept; B and C come back without a staged
    // path.
    ASSERT_EQ(staged.size(), 3u);
    EXPECT_EQ(staged[0].stagedPath, (runFolder / "0/A.pkg").string());
    EXPECT_EQ(staged[1].stagedPath, std::nullopt);
    EXPECT_EQ(staged[2].stagedPath, std::nullopt);
    EXPECT_FALSE(fs::exists(runFolder / "1"));
    EXPECT_TRUE(log.empty());
}

TEST_F(Staging, TooLargeForTheFreeSpaceIsLoggedAndKeepsTheOriginal) {
    writeFile(downloads / "Big.pkg", std::string(1000, 'x'));
    FileManager files = FileManager::standard();
    std::int64_t free = 0;
    // Captures free by reference, so the same FileManager reports a new value each time the test
    // assigns one.
    files.availableCapacity = [&](const fs::path&) { return free; };
    // The file has 1000 bytes, so headroom + 999 is exactly one byte short. The minimum value
    // catches arithmetic that subtracts the headroom from the free space, which would overflow
    // there and could pass for a huge positive number.
    for (std::int64_t offered :
         {PluginConstants::diskHeadroomBytes + 999, std::numeric_limits<std::int64_t>::min()}) {
        free = offered;
        log.clear();
        const auto staged = stage({plan(downloads / "Big.pkg", "Big Synth")}, files);
        EXPECT_EQ(staged[0].stagedPath, std::nullopt);
        EXPECT_EQ(log,
                  std::vector<std::string>{
                      "Not enough free space to copy Big Synth. Trying the original instead."});
        EXPECT_FALSE(fs::exists(runFolder / "0"));
    }
    // Size plus headroom now equals the free space exactly, and that is enough: the limit is
    // inclusive.
    free = PluginConstants::diskHeadroomBytes + 1000;
    EXPECT_TRUE(stage({plan(downloads / "Big.pkg", "Big Synth")}, files)[0].stagedPath);
}

// The first argument is the size of the item and the second the free space; the sum of size and
// headroom must not exceed the free space.
TEST(StagingRoom, SizePlusHeadroomSaturates) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t headroom = PluginConstants::diskHeadroomBytes;
    EXPECT_TRUE(PackageStaging::hasRoomToCopy(0, headroom));
    EXPECT_FALSE(PackageStaging::hasRoomToCopy(1, headroom));
    // The largest size that still fits: (max - headroom) + headroom is exactly max, with no
    // overflow. One byte more, in the next check, can no longer be represented and has to count as
    // too large.
    EXPECT_TRUE(PackageStaging::hasRoomToCopy(max - headroom, max));
    // A sum beyond the range would wrap to a negative number and look like it fits.
    EXPECT_FALSE(PackageStaging::hasRoomToCopy(max - headroom + 1, max));
    EXPECT_FALSE(PackageStaging::hasRoomToCopy(max, max));
    EXPECT_FALSE(PackageStaging::hasRoomToCopy(max, 0));
}

TEST_F(Staging, FailedCopyRemovesItsFolderAndLogsTheReason) {
    writeFile(downloads / "Synth.pkg", "x");
    FileManager files = FileManager::standard();
    // Leaves a stray file beside the target before failing. It sits in the numbered folder but not
    // at the target path, so cleanup has to remove the whole folder and not just the item being
    // copied.
    files.copyItem = [](const fs::path&, const fs::path& to) {
        writeFile(to.parent_path() / "half-written", "partial");
        // The log shows only the text of the error code. The what() string of a system_error would
        // normally also carry the "copy" prefix, which must not reach the user.
        throw std::system_error(ENOSPC, std::generic_category(), "copy");
    };
    const auto staged = stage({plan(downloads / "Synth.pkg", "Synth")}, files);
    EXPECT_EQ(staged[0].stagedPath, std::nullopt);
    EXPECT_FALSE(fs::exists(runFolder / "0"));
    EXPECT_EQ(log, std::vector<std::string>{"Could not copy Synth (No space left on device). "
                                            "Trying the original instead."});

    // The real copy failing halfway through a bundle (a FIFO cannot be copied).
    const fs::path bundle = downloads / "Odd.vst3";
    writeFile(bundle / "Contents/Info.plist", "plist");
    // Info.plist can be copied but the pipe cannot, so this failure comes from the real copy
    // function and not from a replaced one.
    ASSERT_EQ(::mkfifo((bundle / "Contents/pipe").c_str(), 0600), 0);
    log.clear();
    const auto odd = stage({plan(bundle, "Odd")});
    EXPECT_EQ(odd[0].stagedPath, std::nullopt);
    EXPECT_FALSE(fs::exists(runFolder / "0"));
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // reason in parentheses is left open because it comes from the copy itself.
    EXPECT_EQ(log[0].rfind("Could not copy Odd (", 0), 0u) << log[0];

    log.clear();
    // A source that does not exist is no special case: stagePlans does not throw, and the line has
    // the same form as for a failed copy.
    stage({plan(downloads / "Missing.pkg", "Missing")});
    EXPECT_EQ(log, std::vector<std::string>{"Could not copy Missing (No such file or directory). "
                                            "Trying the original instead."});
}

// Hidden files count toward the size, and a link inside the folder adds its own length, not that
// of its target. "Info.plist" has 10 characters, which gives 5 + 3 + 10 = 18.
TEST_F(Staging, ItemSizeOfFilesFoldersAndLinks) {
    const fs::path bundle = downloads / "Synth.component";
    writeFile(bundle / "Contents/Info.plist", "12345");
    writeFile(bundle / "Contents/.hidden", "123");
    fs::create_symlink("Info.plist", bundle / "Contents/Alias"); // counts as its 10-byte self
    EXPECT_EQ(PackageStaging::itemSize(bundle), 5 + 3 + 10);
    EXPECT_EQ(PackageInspector::directorySize(bundle), 5 + 3 + 10);
    EXPECT_EQ(PackageStaging::itemSize(bundle / "Contents/Info.plist"), 5);
    fs::create_symlink(bundle, downloads / "Link.component");
    EXPECT_EQ(PackageStaging::itemSize(downloads / "Link.component"), 18) << "folder test follows";
    // The two functions differ on a missing path: itemSize throws, directorySize answers 0. A
    // caller that must tell "missing" from "empty" cannot rely on directorySize.
    EXPECT_THROW(PackageStaging::itemSize(downloads / "none"), std::system_error);
    EXPECT_EQ(PackageInspector::directorySize(downloads / "none"), 0);
}

// Takes the sources away one at a time: with both present the original wins, with only the copy
// left the copy is used, and with neither the call throws a problem whose text names the plan's
// label.
TEST_F(Staging, ReadableSourcePathPrefersThePackage) {
    writeFile(downloads / "Synth.pkg", "x");
    writeFile(runFolder / "0/Synth.pkg", "x");
    InstallPlan p = plan(downloads / "Synth.pkg", "Synth");
    p.stagedPath = (runFolder / "0/Synth.pkg").string();
    EXPECT_EQ(PackageStaging::readableSourcePath(p), p.packagePath);

    fs::remove(downloads / "Synth.pkg");
    EXPECT_EQ(PackageStaging::readableSourcePath(p), *p.stagedPath);

    const std::string message = "macOS did not let the installer helper read Synth. Copy it to "
                                "/Users/Shared, then add it from there.";
    fs::remove(runFolder / "0/Synth.pkg");
    EXPECT_EQ(problemOf([&] { PackageStaging::readableSourcePath(p); }), message);
    // A plan that was never staged has no second path to try, and this must end in the same kind
    // of problem, not in reading an empty optional.
    p.stagedPath.reset();
    EXPECT_THROW(PackageStaging::readableSourcePath(p), PluginProblem);
}

// A file passes if it can be opened, even with no bytes in it. A folder is judged by its
// Contents/Info.plist, so Bare.vst3 fails although the folder itself exists.
TEST_F(Staging, ReadabilityProbesTheInfoPlistOfAFolder) {
    const fs::path bundle = downloads / "Synth.vst3";
    writeFile(bundle / "Contents/Info.plist", "plist");
    writeFile(bundle / "Contents/MacOS/Synth", "code");
    writeFile(downloads / "Empty.pkg", "");
    fs::create_directories(downloads / "Bare.vst3/Contents");
    EXPECT_TRUE(PackageStaging::isReadable(bundle));
    EXPECT_TRUE(PackageStaging::isReadable(downloads / "Empty.pkg"));
    EXPECT_FALSE(PackageStaging::isReadable(downloads / "Bare.vst3"));
    EXPECT_FALSE(PackageStaging::isReadable(downloads / "Missing.pkg"));
}

// Permission answers depend on who asks: these cases run their subject as an ordinary user.
TEST_F(Staging, ReadabilityFollowsPermissionsOfTheProbe) {
    const fs::path bundle = downloads / "Synth.vst3";
    writeFile(bundle / "Contents/Info.plist", "plist");
    writeFile(bundle / "Contents/MacOS/Synth", "code");
    // Closes the code folder to other users while Info.plist stays open. The child expects the
    // bundle to count as readable all the same, which shows that the probe does not walk the whole
    // tree.
    fs::permissions(bundle / "Contents/MacOS", fs::perms(0700));
    writeFile(downloads / "Closed.pkg", "x");
    fs::permissions(downloads / "Closed.pkg", fs::perms(0600));
    writeFile(downloads / "Closed.vst3/Contents/Info.plist", "plist");
    fs::permissions(downloads / "Closed.vst3/Contents/Info.plist", fs::perms(0600));
    // The text must match the suite and test name of the child below; renaming one without the
    // other breaks the link between them.
    runAsOrdinaryUser("StagingChild.ReadabilityAsAnOrdinaryUser", downloads);
}

TEST(StagingChild, ReadabilityAsAnOrdinaryUser) {
    const std::optional<fs::path> downloads = ordinaryUserFixture();
    // A normal run of the whole test program reaches this test without a fixture folder and skips
    // it. The optional may be dereferenced only after this check.
    if (!downloads) {
        GTEST_SKIP() << "runs only as the child of ReadabilityFollowsPermissionsOfTheProbe";
    }
    // Root passes ordinary permission checks whatever the mode bits say, so the two negative
    // checks below would mean nothing under user id 0.
    ASSERT_NE(::geteuid(), 0u);
    EXPECT_TRUE(PackageStaging::isReadable(*downloads / "Synth.vst3"))
        << "only Contents/Info.plist is probed";
    EXPECT_FALSE(PackageStaging::isReadable(*downloads / "Closed.pkg"));
    EXPECT_FALSE(PackageStaging::isReadable(*downloads / "Closed.vst3"));
}

// A bundle on a mounted disk image: nothing in it may be written, not even by its owner.
TEST_F(Staging, ReadOnlyBundleIsCopiedWithItsModes) {
    const fs::path volume = mac.path("/Volumes/Kettle Bass");
    const fs::path bundle = volume / "Kettle Bass Lite.vst3";
    writeFile(bundle / "Contents/Info.plist", "plist");
    writeFile(bundle / "Contents/MacOS/Kettle Bass Lite", "code!");
    writeFile(bundle / "Contents/Resources/en.lproj/Names.strings", "names");
    fs::create_symlink("MacOS", bundle / "Contents/Current");
    // The modes are set only after the whole tree is written, because folders with mode 0555
    // accept no new entries from an ordinary user.
    for (const auto& item : fs::recursive_directory_iterator(volume)) {
        // Links are left out because fs::permissions follows them: the change would hit the MacOS
        // folder behind Current.
        if (!item.is_symlink()) {
            fs::permissions(item.path(), fs::perms(item.is_directory() ? 0555 : 0444));
        }
    }
    // These two run after the loop, which would otherwise overwrite them. They give the tree a mix
    // of modes, so a copy that applies one fixed mode to all files or all folders is caught.
    fs::permissions(bundle / "Contents/MacOS/Kettle Bass Lite", fs::perms(0555));
    fs::permissions(bundle / "Contents/Resources", fs::perms(0755));
    // Needed before the child starts, since the child creates its copies in this folder as an
    // ordinary user.
    chownTree(runFolder);
    runAsOrdinaryUser("StagingChild.ReadOnlyBundleAsAnOrdinaryUser", mac.root());
}

TEST(StagingChild, ReadOnlyBundleAsAnOrdinaryUser) {
    const std::optional<fs::path> root = ordinaryUserFixture();
    if (!root) {
        GTEST_SKIP() << "runs only as the child of ReadOnlyBundleIsCopiedWithItsModes";
    }
    ASSERT_NE(::geteuid(), 0u);
    const fs::path bundle = *root / "Volumes/Kettle Bass/Kettle Bass Lite.vst3";
    const fs::path runFolder = *root / "private/tmp/run";
    InstallPlan plan;
    plan.packagePath = bundle.string();
    plan.label = "Kettle Bass Lite.vst3";
    std::vector<std::string> log;
    const auto never = [] { return false; };
    const auto keep = [&](const std::string& line) { log.push_back(line); };

    const auto staged =
        PackageStaging::stagePlans({plan}, runFolder, *root / "private/tmp/other", never, keep);
    EXPECT_EQ(log, std::vector<std::string>{});
    const fs::path copy = runFolder / "0/Kettle Bass Lite.vst3";
    // Stops here if nothing was staged, because the checks below read from the copy.
    ASSERT_EQ(staged[0].stagedPath, copy.string());
    EXPECT_EQ(readFile(copy / "Contents/Resources/en.lproj/Names.strings"), "names");
    EXPECT_EQ(fs::read_symlink(copy / "Contents/Current"), "MacOS");
    // Walks the source and looks up each entry at the same relative place in the copy, so an entry
    // with a different mode is named in the failure.
    for (const auto& item : fs::recursive_directory_iterator(bundle)) {
        const fs::path relative = item.path().lexically_relative(bundle);
        EXPECT_EQ(modeOf(copy / relative), modeOf(item.path())) << relative;
    }
    // The recursive iterator yields only what is inside the bundle, so the top folder needs its
    // own check.
    EXPECT_EQ(modeOf(copy), modeOf(bundle));

    // A copy that fails once the read-only tree is whole still leaves no folder behind.
    FileManager files = FileManager::standard();
    // The real copy finishes first, modes included, so cleanup meets folders with mode 0555. An
    // ordinary user cannot delete entries from those until write permission is restored.
    files.copyItem = [&](const fs::path& from, const fs::path& to) {
        FileManager::standard().copyItem(from, to);
        throw std::system_error(EIO, std::generic_category(), "copy");
    };
    log.clear();
    // stagePlan takes the temporary root before the run folder, while stagePlans above takes them
    // the other way round. Both are paths, so the compiler does not notice a swap. Index 1 keeps
    // this attempt apart from the copy in "0", which is still needed below.
    const InstallPlan failed = PackageStaging::stagePlan(
        1, plan, never, *root / "private/tmp/other", runFolder, keep, files);
    EXPECT_EQ(failed.stagedPath, std::nullopt);
    EXPECT_FALSE(fs::exists(runFolder / "1"));
    EXPECT_EQ(log, std::vector<std::string>{"Could not copy Kettle Bass Lite.vst3 "
                                            "(Input/output error). Trying the original instead."});

    // The run folder's owner removes the copy, read-only folders and all.
    std::error_code error;
    // Deleting an entry needs write permission on the folder that holds it, so a plain remove_all
    // would fail on this tree for an ordinary user.
    FileTree::remove(runFolder / "0", error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_FALSE(fs::exists(runFolder / "0"));
}

} // namespace
} // namespace bramlet::test
