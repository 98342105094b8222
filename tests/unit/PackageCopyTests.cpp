/*
 * Checks copyPackage, which copies a flat or folder package into a given folder and returns the
 * path of the copy. Accepted packages must keep their content hash, and the refused ones must end
 * in an exception: links, special files, sparse files, packages too large for the volume and files
 * that grow during the copy. Where a refusal has to come before any copying, the test also looks
 * for an empty destination.
 */
#include "runner/PackageCopy.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {
namespace {

namespace fs = std::filesystem;
using bramlet::test::MacRoot;
using bramlet::test::problemOf;
using bramlet::test::writeFile;

// lstat reads a link's own mode instead of its target's. The mask keeps the set-uid, set-gid and
// sticky bits, so 04755 and 0755 stay distinct.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(PackageCopy, AFolderPackageKeepsItsHashAndLinksButNoSetUidBits) {
    MacRoot mac;
    const fs::path package = mac.tmp() / "Bundle.pkg";
    writeFile(package / "Contents/Info.plist", "<plist/>");
    writeFile(package / "Contents/Resources/postinstall", "#!/bin/sh\n");
    ::chmod((package / "Contents/Resources/postinstall").c_str(), 04755);
    fs::create_symlink("Resources/postinstall", package / "Contents/script");
    const fs::path into = mac.root() / "copy";
    fs::create_directory(into);

    // With the trailing slash, the path's filename() is empty, yet the copy must still be called
    // Bundle.pkg.
    const fs::path copy = copyPackage(package.string() + "/", into);
    EXPECT_EQ(copy, into / "Bundle.pkg");
    // The hashes agree although the copy loses its set-uid bit, so contentHash does not depend on
    // that bit.
    EXPECT_EQ(vessik::Hashing::contentHash(copy), vessik::Hashing::contentHash(package));
    EXPECT_TRUE(fs::is_symlink(copy / "Contents/script"));
    EXPECT_EQ(modeOf(copy / "Contents/Resources/postinstall"), 0755);
}

TEST(PackageCopy, RefusesALinkInPlaceOfThePackageAndSpecialFilesInside) {
    MacRoot mac;
    const fs::path into = mac.root() / "copy";
    fs::create_directory(into);
    const fs::path flat = mac.tmp() / "Flat.pkg";
    writeFile(flat, "xar!");
    fs::create_symlink(flat, mac.tmp() / "Link.pkg");
    EXPECT_THROW(copyPackage(mac.tmp() / "Link.pkg", into), vessik::PluginProblem);

    const fs::path folder = mac.tmp() / "Odd.pkg";
    fs::create_directories(folder / "Contents");
    ASSERT_EQ(::mkfifo((folder / "Contents/pipe").c_str(), 0644), 0);
    EXPECT_THROW(copyPackage(folder, into), vessik::PluginProblem);

    // The link's target is accepted when given directly, and the same destination still works
    // after two refusals.
    EXPECT_EQ(vessik::Hashing::fileSHA256Hex(copyPackage(flat, into)),
              vessik::Hashing::fileSHA256Hex(flat));
}

bool isEmptyFolder(const fs::path& folder) {
    return fs::is_directory(folder) && fs::is_empty(folder);
}

// The attack's package: two gibibytes of length, no block on disk.
TEST(PackageCopy, RefusesASparseFileBeforeCopyingAByte) {
    MacRoot mac;
    const fs::path package = mac.tmp() / "Sparse.pkg";
    writeFile(package, "xar!");
    fs::resize_file(package, 2ull << 30);
    const fs::path into = mac.root() / "copy";
    fs::create_directory(into);
    // 2 << 30 is 2,147,483,648 bytes, shown as 2.15 GB. The 4 KB is the one block that holds the
    // four written bytes, so the text relies on a file system with 4096-byte blocks.
    EXPECT_EQ(problemOf([&] { copyPackage(package, into); }),
              "Sparse.pkg is a sparse file (4 KB of its 2.15 GB on disk), which no installer "
              "package is. Nothing was installed.");
    EXPECT_TRUE(isEmptyFolder(into));
}

// A folder on a volume of its own with `bytes` of room, seen by this process only; unmounted
// when the object goes.
class SmallVolume {
public:
    SmallVolume(const fs::path& at, std::int64_t bytes) : at_(at) {
        fs::create_directories(at);
        const std::string size = "size=" + std::to_string(bytes);
        // The order matters: a new mount namespace first, then private propagation from the root
        // down, so that the tmpfs does not spread to other namespaces. The first failure ends the
        // chain and leaves mounted_ false, and the destructor then unmounts nothing.
        mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", at.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    ~SmallVolume() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    // A copy would unmount the same path a second time.
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

TEST(PackageCopy, RefusesAPackageThatLeavesLessThanTheHeadroomFreeBeforeCopyingAByte) {
    MacRoot mac;
    const fs::path into = mac.root() / "copy";
    // Leaves 16 MiB above the headroom: the 8 MiB package fits, while the 32 MiB one would end 16
    // MiB below it. Declared after mac, the volume is unmounted before mac is destroyed.
    const SmallVolume volume(into, vessik::PluginConstants::diskHeadroomBytes + (16 << 20));
    if (!volume.mounted()) {
        GTEST_SKIP() << "needs a mount namespace of its own";
    }
    const fs::path fits = mac.tmp() / "Fits.pkg";
    writeFile(fits, std::string(8 << 20, 'x'));
    EXPECT_EQ(vessik::Hashing::fileSHA256Hex(copyPackage(fits, into)),
              vessik::Hashing::fileSHA256Hex(fits));
    // Gives the space back and lets the final check find an empty folder.
    fs::remove(into / "Fits.pkg");

    const fs::path large = mac.tmp() / "Large.pkg";
    writeFile(large, std::string(32 << 20, 'x'));
    const std::string problem = problemOf([&] { copyPackage(large, into); });
    EXPECT_TRUE(problem.starts_with("Not enough free space to check Large.pkg")) << problem;
    EXPECT_TRUE(isEmptyFolder(into));
}

// A file that gives more bytes than its size said when it was opened (procfs reports 0) is one
// that grows under the copy.
TEST(PackageCopy, StopsACopyThatGrowsPastTheSizeItHadWhenOpened) {
    MacRoot mac;
    const fs::path into = mac.root() / "copy";
    fs::create_directory(into);
    EXPECT_EQ(problemOf([&] { copyPackage("/proc/self/status", into); }),
              "status grew while it was copied. Package changed since review. Run a fresh "
              "preview.");
    std::error_code ec;
    // The extra bytes were not written. A missing file would give the largest uintmax_t value
    // here, so 0 also shows that the file was created.
    EXPECT_EQ(fs::file_size(into / "status", ec), 0u);
}

} // namespace
} // namespace kestrane
