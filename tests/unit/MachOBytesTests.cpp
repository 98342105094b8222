// The Mach-O header builder is checked against the real toolchain: clang's objects start with the
// bytes we write, and llvm-lipo reads our fat files back slice for slice.
#include "tests/support/MacRoot.hpp"
#include "tests/support/MachOBytes.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

// Returns zero when the command succeeds. Its output is discarded, so a failing check shows only
// the status.
int shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// The exit status is ignored; error output lands in the same file, so a failed command shows up in
// the compared text.
std::string captured(const std::string& command, const fs::path& output) {
    std::system((command + " >'" + output.string() + "' 2>&1").c_str());
    return readFile(output);
}

// GoogleTest creates a new fixture for each test, so each one gets its own MacRoot.
class MachOBytesTest : public ::testing::Test {
protected:
    fs::path compile(const std::string& target) {
        fs::path source = mac.tmp() / "f.c";
        writeFile(source, "int f(void) { return 1; }\n");
        // Named after the target; the lipo test relies on these names when it joins the two
        // objects.
        fs::path object = mac.tmp() / (target + ".o");
        // An ASSERT macro cannot be used in a function that returns a value, so a failed compile
        // is recorded and the test goes on.
        EXPECT_EQ(shell("clang -target " + target + " -c '" + source.string() + "' -o '" +
                        object.string() + "'"),
                  0);
        return object;
    }
    MacRoot mac;
};

TEST_F(MachOBytesTest, ThinHeadersStartLikeClangObjects) {
    struct Case {
        const char* target;
        std::uint32_t cpu;
    };
    for (Case c : {Case{"arm64-apple-macos11", MachOBytes::cpuArm64},
                   Case{"x86_64-apple-macos11", MachOBytes::cpuX86_64}}) {
        std::string object = readFile(compile(c.target));
        // Only the magic number and the CPU type are compared; the fields after them depend on the
        // kind of file.
        EXPECT_EQ(MachOBytes::thin(c.cpu).substr(0, 8), object.substr(0, 8)) << c.target;
    }
}

TEST_F(MachOBytesTest, LipoReadsOurFatFilesSliceForSlice) {
    std::string arm = readFile(compile("arm64-apple-macos11"));
    std::string intel = readFile(compile("x86_64-apple-macos11"));
    fs::path fat = mac.tmp() / "fat";
    // The alignment is an exponent: 14 places slices at multiples of 16384, and 12 below means
    // 4096.
    writeFile(fat,
              MachOBytes::fat({{.cpuType = MachOBytes::cpuX86_64, .cpuSubtype = 3, .bytes = intel},
                               {.cpuType = MachOBytes::cpuArm64, .bytes = arm}},
                              {.alignment = 14}));
    EXPECT_EQ(captured("llvm-lipo-14 -info '" + fat.string() + "'", mac.tmp() / "info"),
              "Architectures in the fat file: " + fat.string() + " are: x86_64 arm64 \n");
    ASSERT_EQ(shell("llvm-lipo-14 '" + fat.string() + "' -thin arm64 -output '" +
                    (mac.tmp() / "arm").string() + "'"),
              0);
    EXPECT_EQ(readFile(mac.tmp() / "arm"), arm);

    // And the other way: lipo's own fat file has the table layout we write.
    fs::path lipoFat = mac.tmp() / "lipo-fat";
    ASSERT_EQ(shell("llvm-lipo-14 -create '" + (mac.tmp() / "x86_64-apple-macos11.o").string() +
                    "' '" + (mac.tmp() / "arm64-apple-macos11.o").string() + "' -output '" +
                    lipoFat.string() + "'"),
              0);
    std::string theirs = readFile(lipoFat);
    // One slice is enough, because only the first table entry is compared. The slice count in
    // bytes 4 to 7 is skipped, as it is 1 here and 2 in lipo's file.
    std::string ours = MachOBytes::fat(
        {{.cpuType = MachOBytes::cpuX86_64, .cpuSubtype = 3, .bytes = intel}}, {.alignment = 12});
    EXPECT_EQ(ours.substr(0, 4), theirs.substr(0, 4));
    EXPECT_EQ(ours.substr(8, 20), theirs.substr(8, 20)); // first entry: x86_64 at 4096
}

TEST(MachOBytes, Fat64TableHasThirtyTwoByteEntries) {
    std::string fat = MachOBytes::fat(
        {{.cpuType = MachOBytes::cpuX86_64}, {.cpuType = MachOBytes::cpuArm64}}, {.fat64 = true});
    // The explicit lengths keep the zero bytes, at which a plain literal would end.
    EXPECT_EQ(fat.substr(0, 8), std::string("\xca\xfe\xba\xbf\0\0\0\2", 8));
    // The header takes 8 bytes and the first entry 32, so the second entry starts at 40.
    EXPECT_EQ(fat.substr(40, 4), std::string("\x01\0\0\x0c", 4)); // second entry's CPU type
    // No bytes were given for the slices, so the builder filled in a thin header, here with its
    // magic in little-endian order.
    EXPECT_EQ(fat.substr(4096, 4), std::string("\xcf\xfa\xed\xfe", 4));
    // Turning 64-bit off changes the magic but leaves the arm64 CPU type as it was.
    EXPECT_EQ(
        MachOBytes::thin(MachOBytes::cpuArm64, {.order = MachOBytes::ByteOrder::big, .is64 = false})
            .substr(0, 8),
        std::string("\xfe\xed\xfa\xce\x01\0\0\x0c", 8));
}

} // namespace
