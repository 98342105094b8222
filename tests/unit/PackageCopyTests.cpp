#include "runner/PackageCopy.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include "tests/support/MacRoot.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {
namespace {

namespace fs = std::filesystem;
using bramlet::test::MacRoot;
using bramlet::test::writeFile;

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

    const fs::path copy = copyPackage(package.string() + "/", into);
    EXPECT_EQ(copy, into / "Bundle.pkg");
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

    EXPECT_EQ(vessik::Hashing::fileSHA256Hex(copyPackage(flat, into)),
              vessik::Hashing::fileSHA256Hex(flat));
}

} // namespace
} // namespace kestrane
