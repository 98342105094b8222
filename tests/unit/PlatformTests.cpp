#include "Vessik/base/Platform.hpp"

#include "tests/support/MacRoot.hpp"

#include <gtest/gtest.h>

namespace {

using bramlet::test::MacRoot;
namespace fs = std::filesystem;

TEST(Platform, ResolvesMacPathsHomeAndTemporaryFolderInsideTheMacRoot) {
    MacRoot mac;
    EXPECT_EQ(vessik::Platform::macRoot(), mac.root());
    EXPECT_EQ(vessik::Platform::macPath("/usr/sbin/installer"), mac.root() / "usr/sbin/installer");
    EXPECT_EQ(vessik::Platform::macPath("/Library/Audio/Plug-In Backups"),
              mac.root() / "Library/Audio/Plug-In Backups");
    EXPECT_EQ(vessik::Platform::homeDirectory(), mac.home());
    EXPECT_EQ(vessik::Platform::temporaryDirectory(), mac.tmp());
}

TEST(Platform, FreshMacRootsAreDistinctAndRemovedAfterUse) {
    fs::path first;
    {
        MacRoot a;
        MacRoot b;
        EXPECT_NE(a.root(), b.root());
        first = a.root();
    }
    EXPECT_FALSE(fs::exists(first));
}

} // namespace
