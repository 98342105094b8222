// The installed-plug-in scan on a simulated Mac: which folders the walk enters, what one bundle
// reads as, sizes and dates, hostile bundles that must not stall it, and user folders that are
// the system folders.
#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/audit/VendorDirectory.hpp"
#include "Vessik/audit/internal/AuditSteps.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/MachOBytes.hpp"
#include "tests/support/ScopedVariable.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using namespace vessik;
using namespace vessik::PluginAuditor;

// An empty directory, so vendor names in these tests come from the bundle identifiers.
const VendorDirectory noVendors(std::vector<VendorInfo>{});

class AuditScan : public ::testing::Test {
protected:
    // Has to stay the first member: the folder paths below are initialised from it, and members
    // are initialised in the order they are declared.
    MacRoot mac;
    fs::path vst3 = mac.path("/Library/Audio/Plug-Ins/VST3");
    fs::path components = mac.path("/Library/Audio/Plug-Ins/Components");
    fs::path vst2 = mac.path("/Library/Audio/Plug-Ins/VST");
    fs::path userVst3 = mac.home() / "Library/Audio/Plug-Ins/VST3";

    // Writes a bundle with version 1.0 at the path and returns where it lies. Without an id the
    // identifier key is left out, and grouping then goes by name alone.
    fs::path bundle(const fs::path& path, std::string id = "") {
        BundleBuilder builder(path);
        if (!id.empty()) {
            builder.value("CFBundleIdentifier", id);
        }
        return builder.value("CFBundleShortVersionString", "1.0").build();
    }

    // The roots are worked out anew on each call, so a test can change HOME or swap a folder for a
    // link before it scans.
    std::vector<AuditedPlugin> scanAll() { return scan(defaultScanRoots(), noVendors); }
};

TEST_F(AuditScan, DefaultRootsAreSystemThenUserForEachFormat) {
    const std::vector<ScanRoot> roots = defaultScanRoots();
    // Five formats with two scopes each: index / 2 picks the format, and an even index is the
    // system folder.
    ASSERT_EQ(roots.size(), 10u);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const PlugInFormat format = allPlugInFormats[i / 2];
        EXPECT_EQ(roots[i].format, format);
        EXPECT_EQ(roots[i].scope, i % 2 == 0 ? InstallScope::system : InstallScope::user);
        EXPECT_EQ(roots[i].url, i % 2 == 0 ? systemFolder(format) : userFolder(format));
    }
    // 3 / 2 is 1, the second format, and an odd index is the user folder. This pins VST3 to that
    // place in the list.
    EXPECT_EQ(roots[3].url, userVst3);
}

TEST_F(AuditScan, EmptyMacHasNoPlugins) {
    EXPECT_TRUE(scanAll().empty());
}

TEST_F(AuditScan, WalkFindsBundlesOfTheRootsFormatUpToTwoFoldersDown) {
    // Outside the scan roots, so its bundles can be reached only through the links made below.
    const fs::path elsewhere = mac.root() / "elsewhere";
    bundle(elsewhere / "Target.vst3");
    fs::create_directories(elsewhere / "Folder");
    bundle(elsewhere / "Folder" / "ThroughLinkedFolder.vst3");
    // The flag tells whether the bundle must be found. The walk goes two folders below a root, so
    // "One/Two/Three" is one too deep. Extensions match in any case, but only that of the root's
    // own format counts. Hidden entries are passed over, and the walk does not go into a folder
    // that is itself a bundle, whether an app, a framework, a plug-in of another format or one
    // already found.
    const std::pair<fs::path, bool> cases[] = {
        {vst3 / "Direct.vst3", true},
        {vst3 / "One" / "Depth1.vst3", true},
        {vst3 / "One" / "Two" / "Depth2.vst3", true},
        {vst3 / "One" / "Two" / "Three" / "Depth3.vst3", false},
        {vst3 / "Upper.VST3", true},
        {userVst3 / "Vendor" / "UserCopy.Vst3", true},
        {vst2 / "WrongFormat.component", false},
        {vst2 / "Folder" / "AlsoWrong.vst3", false},
        {vst3 / ".Hidden.vst3", false},
        {vst3 / ".hiddenfolder" / "InHidden.vst3", false},
        {vst3 / "Host.app" / "InApp.vst3", false},
        {vst3 / "Kit.framework" / "InFramework.vst3", false},
        {vst3 / "Shell.vst" / "InOtherBundle.vst3", false},
        {vst3 / "Outer.vst3" / "Contents" / "Inner.vst3", false},
        {components / "Sub" / "Comp.component", true},
    };
    for (const auto& [path, found] : cases) {
        bundle(path, "com.test." + path.stem().string());
    }
    // The extension alone is not enough; a bundle has to be a folder.
    writeFile(vst3 / "PlainFile.vst3", "not a folder");
    // Links below a root are not followed, whether they lead to a bundle or to a folder that holds
    // one. The names of link and target are both checked, as either might turn up if they were.
    fs::create_directory_symlink(elsewhere / "Target.vst3", vst3 / "Linked.vst3");
    fs::create_directory_symlink(elsewhere / "Folder", vst3 / "LinkedFolder");

    std::set<std::string> names;
    for (const AuditedPlugin& plugin : scanAll()) {
        names.insert(plugin.name);
    }
    for (const auto& [path, found] : cases) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(names.count(path.stem().string()), found ? 1u : 0u);
    }
    for (const char* absent : {"PlainFile", "Target", "Linked", "ThroughLinkedFolder"}) {
        EXPECT_EQ(names.count(absent), 0u) << absent;
    }
}

// A link is followed when it is the root itself, unlike one found further down in the walk.
TEST_F(AuditScan, ALinkedRootIsScanned) {
    const fs::path real = mac.root() / "shared-vst3";
    bundle(real / "Shared.vst3", "com.test.shared");
    // The name has to be free and the parent folder present before the link can be made.
    fs::remove_all(vst3);
    fs::create_directories(vst3.parent_path());
    fs::create_directory_symlink(real, vst3);
    const std::vector<AuditedPlugin> plugins = scanAll();
    ASSERT_EQ(plugins.size(), 1u);
    // The path is given through the link, as the user knows the folder, and not by its real
    // location.
    EXPECT_EQ(plugins[0].locations[0].path, (vst3 / "Shared.vst3").string());
}

TEST_F(AuditScan, BundleReading) {
    const std::string arm = MachOBytes::thin(MachOBytes::cpuArm64);
    // The short version wins over CFBundleVersion, and the blanks and line break around it are
    // trimmed.
    BundleBuilder(vst3 / "Short.vst3")
        .value("CFBundleShortVersionString", "  2.1.0\n")
        .value("CFBundleVersion", "2100")
        .value("CFBundleIdentifier", "com.acme.short")
        .executable("Short", arm)
        .build();
    // A binary property list, with no short version, so CFBundleVersion is used in its place.
    // There is no executable, hence an unknown architecture.
    BundleBuilder(vst3 / "Long.vst3")
        .format(PlistFormat::binary)
        .value("CFBundleVersion", "77")
        .value("CFBundleIdentifier", "com.acme.long")
        .build();
    // A version stored as a number is accepted and turned into text.
    BundleBuilder(vst3 / "Number.vst3")
        .value("CFBundleShortVersionString", std::int64_t{3})
        .build();
    // A bundle whose property list is absent or cannot be parsed is still listed, under its file
    // name, with no version or identifier.
    BundleBuilder(vst3 / "Bare.vst3").rawInfoPlist(std::nullopt).build();
    BundleBuilder(vst3 / "Broken.vst3").rawInfoPlist("<plist><dict><key>").build();
    struct Expected {
        const char* name;
        std::optional<std::string> version;
        std::optional<std::string> bundleID;
        const char* vendorName;
        BinaryArchitecture architecture;
    };
    // In order of name, since the results are sorted that way and are matched to these entries by
    // index.
    const Expected expected[] = {
        {"Bare", std::nullopt, std::nullopt, "Unknown", BinaryArchitecture::unknown},
        {"Broken", std::nullopt, std::nullopt, "Unknown", BinaryArchitecture::unknown},
        {"Long", "77", "com.acme.long", "Acme", BinaryArchitecture::unknown},
        {"Number", "3", std::nullopt, "Unknown", BinaryArchitecture::unknown},
        {"Short", "2.1.0", "com.acme.short", "Acme", BinaryArchitecture::appleSilicon},
    };
    const std::vector<AuditedPlugin> plugins = scanAll();
    ASSERT_EQ(plugins.size(), std::size(expected));
    for (std::size_t i = 0; i < plugins.size(); ++i) {
        const AuditedPlugin& plugin = plugins[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(plugin.name, expected[i].name);
        EXPECT_EQ(plugin.version, expected[i].version);
        EXPECT_EQ(plugin.bundleID, expected[i].bundleID);
        EXPECT_EQ(plugin.vendorName, expected[i].vendorName);
        EXPECT_EQ(plugin.architecture, expected[i].architecture);
        ASSERT_EQ(plugin.locations.size(), 1u);
        const AuditedBundleLocation& location = plugin.locations[0];
        EXPECT_EQ(location.path, (vst3 / (std::string(expected[i].name) + ".vst3")).string());
        EXPECT_EQ(location.format, PlugInFormat::vst3);
        EXPECT_EQ(location.scope, InstallScope::system);
        EXPECT_EQ(location.version, expected[i].version);
    }
}

TEST_F(AuditScan, ArchitecturesOfCopiesOnDisk) {
    using namespace MachOBytes;
    // A file with an Intel and an Apple Silicon part reads as universal, and the thin Intel one
    // below as Intel-only.
    const std::string universal = fat({{cpuX86_64}, {cpuArm64}});
    BundleBuilder(components / "Mix.component")
        .value("CFBundleIdentifier", "com.acme.mix")
        .executable("Mix", universal)
        .build();
    BundleBuilder(vst3 / "Mix.vst3")
        .value("CFBundleIdentifier", "com.acme.mix")
        .executable("Mix", thin(cpuX86_64))
        .build();
    const std::vector<AuditedPlugin> plugins = scanAll();
    ASSERT_EQ(plugins.size(), 1u);
    // AU sorts before VST3, so index 0 is the component. Each location keeps its own architecture,
    // while for the plug-in as a whole the Intel-only copy decides.
    EXPECT_EQ(plugins[0].locations[0].architecture, BinaryArchitecture::universal);
    EXPECT_EQ(plugins[0].locations[1].architecture, BinaryArchitecture::intelOnly);
    EXPECT_EQ(plugins[0].architecture, BinaryArchitecture::intelOnly);
}

TEST_F(AuditScan, ALargeTreeReadOnSeveralThreadsGivesEachBundleItsOwnValues) {
    constexpr int count = 300;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Name, identifier and version all carry the number i, so a value that landed in another
        // bundle's record shows up as a mismatch: P8 lies in folder V1 and must read "com.acme.p8"
        // and "1.8". The seven folders spread the bundles over several directories.
        BundleBuilder(vst3 / ("V" + std::to_string(i % 7)) / ("P" + n + ".vst3"))
            .value("CFBundleIdentifier", "com.acme.p" + n)
            .value("CFBundleShortVersionString", "1." + n)
            .build();
    }
    const std::vector<AuditedPlugin> plugins = scanAll();
    ASSERT_EQ(plugins.size(), static_cast<std::size_t>(count));
    for (const AuditedPlugin& plugin : plugins) {
        // Drops the "P" to get the number back, from which the other values are worked out.
        const std::string n = plugin.name.substr(1);
        EXPECT_EQ(plugin.version, "1." + n);
        EXPECT_EQ(plugin.bundleID, "com.acme.p" + n);
        ASSERT_EQ(plugin.locations.size(), 1u);
        EXPECT_EQ(fs::path(plugin.locations[0].path).filename(), plugin.name + ".vst3");
    }
}

TEST_F(AuditScan, EntriesAreTakenInByteOrderOfNames) {
    // "B" comes before "a" in byte order (and after it ignoring case): the copy in "B" is the
    // first one walked, so its name is the plug-in's whatever order the folder lists them in.
    bundle(vst3 / "a" / "synth.vst3", "com.acme.synth");
    // Created second, so a walk in order of creation would take the other copy's name.
    bundle(vst3 / "B" / "SYNTH.vst3", "com.acme.synth");
    const std::vector<AuditedPlugin> plugins = scanAll();
    ASSERT_EQ(plugins.size(), 1u);
    EXPECT_EQ(plugins[0].name, "SYNTH");
    EXPECT_EQ(plugins[0].duplicateWarning, "2 VST3 copies");
}

TEST_F(AuditScan, SizeCountsAllocatedBlocksAndDatesTakeTheLatestItem) {
    const fs::path synth = bundle(vst3 / "Synth.vst3", "com.acme.synth");
    const fs::path sparse = synth / "Contents" / "Resources" / "sparse.bin";
    fs::create_directories(sparse.parent_path());
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
        // Lengthens the file without writing to it, which leaves a hole that takes up no blocks on
        // a file system that supports sparse files.
        ASSERT_EQ(::ftruncate(fd, 256 << 20), 0); // 256 MiB long, one block written
        ::close(fd);
    }
    // A hidden file, which counts towards the size and, further down, holds the newest date in the
    // bundle.
    writeFile(synth / "Contents" / ".hidden", std::string(20000, 'h'));
    // Leads out of the bundle. The size must not take in the file it points to, and the link
    // itself adds nothing to the sum below.
    fs::create_symlink("/etc/passwd", synth / "Contents" / "link");

    std::int64_t allocated = 0;
    for (const auto& entry : fs::recursive_directory_iterator(synth)) {
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        if (S_ISREG(info.st_mode)) {
            // st_blocks counts units of 512 bytes, whatever the block size of the file system.
            // Only regular files are added up, with lstat so that links are not followed.
            allocated += static_cast<std::int64_t>(info.st_blocks) * 512;
        }
    }
    // Dates: every item gets an old time, one file inside a newer one than the bundle folder.
    const auto setTime = [](const fs::path& path, time_t seconds) {
        // Sets access and modification time alike. AT_SYMLINK_NOFOLLOW makes the call change the
        // link itself; without it the time of /etc/passwd would be the target.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    for (const auto& entry : fs::recursive_directory_iterator(synth)) {
        setTime(entry.path(), 1'000'000'000);
    }
    // These two calls come after the loop, which would otherwise overwrite the hidden file's time.
    // The bundle folder gets an older time than the file, so the expected date can only come from
    // looking inside.
    setTime(synth / "Contents" / ".hidden", 1'700'000'000);
    setTime(synth, 1'500'000'000);

    // A second copy, dated between the two times above. The merged plug-in must keep the later
    // date of the first copy and add up both sizes.
    const fs::path other = bundle(vst3 / "Sub" / "Synth.vst3", "com.acme.synth");
    for (const auto& entry : fs::recursive_directory_iterator(other)) {
        setTime(entry.path(), 1'600'000'000);
    }
    setTime(other, 1'600'000'000);

    const SizeAndDates measured = bundleSizeAndDates(synth);
    EXPECT_EQ(measured.sizeBytes, allocated);
    // The hidden file alone holds 20000 bytes, so leaving it out would fail here.
    EXPECT_GT(measured.sizeBytes, 20000);
    EXPECT_LT(measured.sizeBytes, 1 << 20); // not the logical 256 MiB
    ASSERT_TRUE(measured.dateModified);
    EXPECT_EQ(measured.dateModified->unixSeconds(), 1'700'000'000);

    const std::vector<AuditedPlugin> plugins = scanAll();
    ASSERT_EQ(plugins.size(), 1u);
    ASSERT_EQ(plugins[0].locations.size(), 2u);
    EXPECT_EQ(plugins[0].dateModified->unixSeconds(), 1'700'000'000);
    EXPECT_EQ(plugins[0].totalSizeBytes,
              plugins[0].locations[0].sizeBytes + plugins[0].locations[1].sizeBytes);
    // The creation date stands for the date added where the file system keeps one.
    if (plugins[0].locations[0].dateAdded) {
        EXPECT_GT(plugins[0].locations[0].dateAdded->unixSeconds(), 1'700'000'000);
    }
}

TEST_F(AuditScan, FifosAndHugeFilesInABundleDoNotStallTheScan) {
    // A blocking read would hang the test until the alarm ends it.
    ::alarm(60);
    const fs::path fifoPlist =
        BundleBuilder(vst3 / "FifoPlist.vst3").rawInfoPlist(std::nullopt).build();
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo((fifoPlist / "Contents" / "Info.plist").c_str(), 0644), 0);
    // The property list is readable and the FIFO is the executable it names. The identifier must
    // still come through, with the architecture left unknown.
    const fs::path fifoExe = BundleBuilder(vst3 / "FifoExe.vst3")
                                 .value("CFBundleIdentifier", "com.acme.fifoexe")
                                 .value("CFBundleExecutable", "FifoExe")
                                 .build();
    fs::create_directories(fifoExe / "Contents" / "MacOS");
    ASSERT_EQ(::mkfifo((fifoExe / "Contents" / "MacOS" / "FifoExe").c_str(), 0755), 0);
    // Both the property list and the executable are far too large to be read whole. They are
    // sparse, so creating them costs almost no disk space.
    const fs::path huge = BundleBuilder(vst3 / "Huge.vst3").rawInfoPlist(std::nullopt).build();
    for (const fs::path& path :
         {huge / "Contents" / "Info.plist", huge / "Contents" / "MacOS" / "Huge"}) {
        fs::create_directories(path.parent_path());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
        ASSERT_GE(fd, 0);
        // The shift is done in 64 bits because 64 << 30 does not fit a 32-bit int.
        ASSERT_EQ(::ftruncate(fd, std::int64_t{64} << 30), 0); // 64 GiB of nothing
        ::close(fd);
    }
    const std::vector<AuditedPlugin> plugins = scanAll();
    ::alarm(0);
    ASSERT_EQ(plugins.size(), 3u);
    for (const AuditedPlugin& plugin : plugins) {
        SCOPED_TRACE(plugin.name);
        EXPECT_EQ(plugin.architecture, BinaryArchitecture::unknown);
        EXPECT_FALSE(plugin.version);
        // Less than 1 MiB, so the 64 GiB lengths are not counted, just the blocks in use.
        EXPECT_LT(plugin.totalSizeBytes, 1 << 20);
    }
    // Sorted by name, "FifoExe" comes before "FifoPlist" and "Huge".
    EXPECT_EQ(plugins[0].bundleID, "com.acme.fifoexe");
}

TEST_F(AuditScan, UserFoldersThatAreTheSystemFoldersAreSkipped) {
    bundle(vst3 / "Synth.vst3", "com.acme.synth");
    bundle(components / "Synth.component", "com.acme.synth");
    // The VST3 user folder is a link to the system one; the home folder is "/" for the AU pair.
    fs::remove_all(userVst3);
    fs::create_directories(userVst3.parent_path());
    fs::create_directory_symlink(vst3, userVst3);
    std::vector<ScanRoot> roots = defaultScanRoots();
    // Index 1 is the user folder of the AU pair. The "./" makes its text differ from the system
    // folder's, so comparing the two as plain strings would not find them equal.
    roots[1].url = mac.root() / "Library/Audio/Plug-Ins/./Components";
    const std::vector<AuditedPlugin> plugins = scan(roots, noVendors);
    ASSERT_EQ(plugins.size(), 1u);
    // One AU and one VST3, both from the system folders. Scanning the user folders as well would
    // list each a second time and raise a false warning.
    ASSERT_EQ(plugins[0].locations.size(), 2u);
    for (const AuditedBundleLocation& location : plugins[0].locations) {
        EXPECT_EQ(location.scope, InstallScope::system);
    }
    EXPECT_FALSE(plugins[0].duplicateWarning);

    // With the home folder at the root of the simulated Mac, the user folders of all formats are
    // the system folders, this time through the default roots.
    const bramlet::test::ScopedVariable home("HOME", mac.root().c_str());
    const std::vector<AuditedPlugin> again = scanAll();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].locations.size(), 2u);
    EXPECT_FALSE(again[0].duplicateWarning);
}

// A user folder linked into the system folder, or around it, reaches system bundles by a second
// path; each is listed once, as the system copy, with no false duplicate warning.
struct OverlapCase {
    // Also becomes part of the test's name, for which GoogleTest allows letters, digits and
    // underscores and wants each to be unique within the suite.
    const char* name;
    const char* userLinkTarget; // relative to the Mac root
};

class AuditScanOverlap : public AuditScan, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(AuditScanOverlap, SystemBundlesReachedThroughTheUserFolderAreListedOnce) {
    // The two depths matter for the link to the surrounding folder. From Plug-Ins, Synth lies two
    // folders down (VST3, Acme) and is reached a second time, while Piano lies three down and is
    // out of reach. The system root finds both.
    bundle(vst3 / "Acme/Synth.vst3", "com.acme.synth");
    bundle(vst3 / "Acme/Keys/Piano.vst3", "com.acme.piano");
    fs::remove_all(userVst3);
    fs::create_directories(userVst3.parent_path());
    fs::create_directory_symlink(mac.root() / GetParam().userLinkTarget, userVst3);
    const std::vector<AuditedPlugin> plugins = scanAll();
    ASSERT_EQ(plugins.size(), 2u);
    for (const AuditedPlugin& plugin : plugins) {
        SCOPED_TRACE(plugin.name);
        ASSERT_EQ(plugin.locations.size(), 1u);
        EXPECT_EQ(plugin.locations[0].scope, InstallScope::system);
        // The slash at the end makes sure that the path lies inside the folder and does not just
        // begin with the same letters. It also shows that the copy kept is the one reached by the
        // system path.
        EXPECT_TRUE(plugin.locations[0].path.starts_with(vst3.string() + "/"));
        EXPECT_FALSE(plugin.duplicateWarning);
    }
}

// The second target names the same folder as the first, but with ".." and a closing slash, so the
// overlap has to be found from the real folder and not from the text of the link.
INSTANTIATE_TEST_SUITE_P(
    LinkedUserFolders, AuditScanOverlap,
    ::testing::Values(OverlapCase{"IntoAVendorFolder", "Library/Audio/Plug-Ins/VST3/Acme"},
                      OverlapCase{"IntoAVendorFolderByAnotherName",
                                  "Library/Audio/Plug-Ins/../Plug-Ins/VST3/Acme/"},
                      OverlapCase{"ToTheFolderAroundIt", "Library/Audio/Plug-Ins"}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace bramlet::test
