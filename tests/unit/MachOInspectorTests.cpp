/*
 * Checks how Mach-O bytes are sorted into Apple silicon, Intel-only, universal or unknown at three
 * levels: a header in memory, a file on disk and a plug-in bundle. The table test passes built
 * headers straight to headerArchitecture, while the fixture tests write files below mac.tmp() and
 * go through fileArchitecture or bundleArchitecture. Input that cannot be read or recognised is
 * expected to come back as unknown, not as an exception. The toolchain test runs clang and
 * llvm-lipo-14 through the shell, so both must be installed.
 */
#include "Vessik/inspection/MachOInspector.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/Eventually.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/MachOBytes.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace bramlet::test;
using vessik::BinaryArchitecture;
namespace MachOInspector = vessik::MachOInspector;
namespace fs = std::filesystem;
using MachOBytes::ByteOrder;
using MachOBytes::Slice;

constexpr auto appleSilicon = BinaryArchitecture::appleSilicon;
constexpr auto universal = BinaryArchitecture::universal;
constexpr auto intelOnly = BinaryArchitecture::intelOnly;
constexpr auto unknown = BinaryArchitecture::unknown;

// Sets the count field apart from the number of slices, so that a table can claim more or fewer
// entries than it holds.
std::string fatCount(std::uint32_t count, std::vector<Slice> slices) {
    return MachOBytes::fat(slices, {.count = count});
}

TEST(MachOInspector, ClassifiesHeaders) {
    using namespace MachOBytes;
    const Slice x86_64{.cpuType = cpuX86_64};
    const Slice i386{.cpuType = cpuX86};
    const Slice arm64{.cpuType = cpuArm64};
    const Slice arm64e{.cpuType = cpuArm64, .cpuSubtype = cpuSubtypeArm64e};
    // armv7 and PowerPC count for neither side: alone they give unknown, but beside x86_64 and
    // arm64 they do not spoil a universal result.
    const Slice armv7{.cpuType = cpuArm};
    const Slice ppc{.cpuType = cpuPowerPC};
    // The one entry that classifies sits last, at index 63, so a loop that stops early would
    // return unknown. 64 is also the largest count the table below accepts; 65 is refused.
    std::vector<Slice> sixtyFour(63, ppc);
    sixtyFour.push_back(arm64);

    struct Case {
        const char* what;
        std::string bytes;
        BinaryArchitecture expected;
    };
    // A fat header takes 8 bytes and each 32-bit entry 20. Cutting at 8 + 3 * 20 = 68 leaves three
    // whole entries of the 64 claimed, and those still count. Cutting at 8 + 20 + 3 = 31 leaves
    // three of the four CPU type bytes of the second entry, so arm64 is lost and x86_64 alone
    // remains. Literals with zero bytes pass their length, because std::string would otherwise end
    // at the first zero.
    const std::vector<Case> cases = {
        {"thin x86_64", thin(cpuX86_64), intelOnly},
        {"thin arm64", thin(cpuArm64), appleSilicon},
        {"thin arm64 big-endian", thin(cpuArm64, {.order = ByteOrder::big}), appleSilicon},
        {"thin i386, 32-bit", thin(cpuX86, {.is64 = false}), intelOnly},
        {"thin x86_64 big-endian, 32-bit magic",
         thin(cpuX86_64, {.order = ByteOrder::big, .is64 = false}), intelOnly},
        {"thin arm64_32", thin(cpuArm64_32, {.is64 = false}), appleSilicon},
        {"thin armv7", thin(cpuArm, {.is64 = false}), unknown},
        {"thin PowerPC", thin(cpuPowerPC, {.order = ByteOrder::big, .is64 = false}), unknown},
        {"fat x86_64 + arm64", fat({x86_64, arm64}), universal},
        {"fat arm64 + x86_64", fat({arm64, x86_64}), universal},
        {"fat i386 + x86_64", fat({i386, x86_64}), intelOnly},
        {"fat arm64 + arm64e", fat({arm64, arm64e}), appleSilicon},
        {"fat armv7 alone", fat({armv7}), unknown},
        {"fat64 x86_64 + arm64", fat({x86_64, arm64}, {.fat64 = true}), universal},
        {"fat64 arm64 alone", fat({arm64}, {.fat64 = true}), appleSilicon},
        {"fat claiming 0", fatCount(0, {x86_64}), unknown},
        {"fat claiming 65", fatCount(65, {x86_64, arm64}), unknown},
        {"fat claiming 64 with three entries present",
         fatCount(64, {ppc, x86_64, arm64}).substr(0, 8 + 3 * 20), universal},
        {"fat entry cut inside its CPU type", fat({x86_64, arm64}).substr(0, 8 + 20 + 3),
         intelOnly},
        {"every one of 64 entries is looked at", fat(sixtyFour), appleSilicon},
        {"fat magic read little-endian", std::string("\xbe\xba\xfe\xca\0\0\0\1", 8), unknown},
        {"seven bytes", thin(cpuArm64).substr(0, 7), unknown},
        {"empty", "", unknown},
        {"a ZIP", std::string("PK\x03\x04\x14\0\0\0", 8), unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MachOInspector::headerArchitecture(c.bytes), c.expected) << c.what;
}

// GoogleTest builds a new fixture object for each test, so every test has its own MacRoot. Within
// one test, a repeated name refers to the same path.
class MachOFiles : public ::testing::Test {
protected:
    fs::path file(const std::string& name, const std::string& bytes) {
        fs::path path = mac.tmp() / name;
        writeFile(path, bytes);
        return path;
    }
    MacRoot mac;
};

// These bytes come from real tools and not from MachOBytes, so a layout mistake shared by that
// builder and the inspector would show up here.
TEST_F(MachOFiles, ClassifiesObjectsFromTheRealToolchain) {
    fs::path source = file("f.c", "int f(void) { return 1; }\n");
    // With -c nothing is linked, and the source includes no header, so no macOS SDK is needed. The
    // lambda returns a value, which rules out ASSERT_EQ; after a failed compile it still returns
    // the path, and the lipo step then stops the test.
    auto compile = [&](const std::string& target) {
        fs::path object = mac.tmp() / (target + ".o");
        std::string command = "clang -target " + target + " -c '" + source.string() + "' -o '" +
                              object.string() + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return object;
    };
    fs::path arm = compile("arm64-apple-macos11");
    fs::path intel = compile("x86_64-apple-macos11");
    fs::path fat = mac.tmp() / "fat.o";
    std::string lipo = "llvm-lipo-14 -create '" + arm.string() + "' '" + intel.string() +
                       "' -output '" + fat.string() + "'";
    ASSERT_EQ(std::system(lipo.c_str()), 0);
    EXPECT_EQ(MachOInspector::fileArchitecture(arm), appleSilicon);
    EXPECT_EQ(MachOInspector::fileArchitecture(intel), intelOnly);
    EXPECT_EQ(MachOInspector::fileArchitecture(fat), universal);
}

TEST_F(MachOFiles, UnreadableOrShortFilesAreUnknown) {
    EXPECT_EQ(MachOInspector::fileArchitecture(mac.tmp() / "absent"), unknown);
    EXPECT_EQ(MachOInspector::fileArchitecture(mac.tmp()), unknown);
    // Seven bytes are one short of the magic and the four-byte field after it.
    EXPECT_EQ(MachOInspector::fileArchitecture(file("short", std::string(7, '\xcf'))), unknown);
    // Only the first 4096 bytes are read: a fat table is always within them.
    std::string padded = MachOBytes::fat({{.cpuType = MachOBytes::cpuArm64}});
    EXPECT_EQ(MachOInspector::fileArchitecture(file("padded", padded + std::string(10000, 'x'))),
              appleSilicon);
}

TEST_F(MachOFiles, AFifoIsNotReadAndDoesNotBlock) {
    fs::path fifo = mac.tmp() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    // Starts as a value the test does not expect, so a probe that never stored its result cannot
    // pass.
    BinaryArchitecture result = intelOnly;
    // Opening a FIFO for reading normally blocks until a writer appears, so the call runs on its
    // own thread and the test can give up waiting.
    std::thread probe([&] {
        result = MachOInspector::fileArchitecture(fifo);
        done = true;
    });
    const bool finishedInTime = eventually([&] { return done.load(); }, std::chrono::seconds(2));
    if (!finishedInTime) {
        // Release a probe stuck in open() so that the test fails instead of hanging.
        int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
    }
    // The join comes before result is read, because result is a plain variable written by the
    // probe. Destroying a thread that was not joined would end the process.
    probe.join();
    EXPECT_TRUE(finishedInTime);
    EXPECT_EQ(result, unknown);
}

TEST_F(MachOFiles, BundleUsesItsNamedExecutableOnly) {
    fs::path bundle = BundleBuilder(mac.tmp() / "Named.vst3")
                          .executable("Synth", "#!/bin/sh\necho not a Mach-O file\n")
                          .build();
    writeFile(bundle / "Contents/MacOS/Helper", MachOBytes::thin(MachOBytes::cpuArm64));
    // The named file exists but is a script, so the answer is unknown; the arm64 Helper beside it
    // is not used as a substitute.
    EXPECT_EQ(MachOInspector::bundleArchitecture(bundle), unknown);

    fs::path intel = BundleBuilder(mac.tmp() / "Intel.component")
                         .executable("Synth", MachOBytes::thin(MachOBytes::cpuX86_64))
                         .build();
    writeFile(intel / "Contents/MacOS/Helper", MachOBytes::thin(MachOBytes::cpuArm64));
    // Counting Helper as well would have made this universal.
    EXPECT_EQ(MachOInspector::bundleArchitecture(intel), intelOnly);
}

TEST_F(MachOFiles, BundleWithoutUsableExecutableNameScansVisibleRegularFiles) {
    fs::path bundle = BundleBuilder(mac.tmp() / "Loose.clap")
                          .value("CFBundleExecutable", "Missing")
                          .value("CFBundleIdentifier", "com.example.loose")
                          .build();
    fs::path macos = bundle / "Contents/MacOS";
    // Following the link to this arm64 file, or reading .hidden, would turn the first expectation
    // into appleSilicon.
    fs::path outside = file("arm-outside", MachOBytes::thin(MachOBytes::cpuArm64));
    writeFile(macos / ".hidden", MachOBytes::thin(MachOBytes::cpuArm64));
    fs::create_symlink(outside, macos / "link");
    fs::create_directories(macos / "Folder");
    writeFile(macos / "readme.txt", "text");
    // A hidden file, a link and a folder are never read; a text file does not classify.
    EXPECT_EQ(MachOInspector::bundleArchitecture(bundle), unknown);

    writeFile(macos / "Synth", MachOBytes::fat({{.cpuType = MachOBytes::cpuX86_64},
                                                {.cpuType = MachOBytes::cpuArm64}}));
    EXPECT_EQ(MachOInspector::bundleArchitecture(bundle), universal);

    // A FIFO by the executable's name is not readable: the scan goes on to the other files.
    fs::path fifoNamed =
        BundleBuilder(mac.tmp() / "Fifo.vst3").value("CFBundleExecutable", "Pipe").build();
    // mkfifo does not create parent folders, so they have to exist first.
    fs::create_directories(fifoNamed / "Contents/MacOS");
    ASSERT_EQ(::mkfifo((fifoNamed / "Contents/MacOS/Pipe").c_str(), 0600), 0);
    writeFile(fifoNamed / "Contents/MacOS/Synth", MachOBytes::thin(MachOBytes::cpuArm64));
    EXPECT_EQ(MachOInspector::bundleArchitecture(fifoNamed), appleSilicon);

    // Without an Info.plist there is no executable name at all, and the scan decides here too.
    fs::path noPlist = mac.tmp() / "NoPlist.vst";
    writeFile(noPlist / "Contents/MacOS/Synth", MachOBytes::thin(MachOBytes::cpuX86_64));
    EXPECT_EQ(MachOInspector::bundleArchitecture(noPlist), intelOnly);
    EXPECT_EQ(MachOInspector::bundleArchitecture(mac.tmp() / "Absent.vst3"), unknown);
}

} // namespace
