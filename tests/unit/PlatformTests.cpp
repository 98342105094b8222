/*
 * Checks how paths resolve against a substitute root folder and how a free-space figure is chosen
 * and measured. A MacRoot object sets up the folder tree that Platform then answers from, so a
 * test constructs it before asking Platform for a path. The capacity choice takes its figures and
 * its fallback as arguments and needs no such tree.
 */
#include "Vessik/base/Platform.hpp"

#include "tests/support/MacRoot.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <system_error>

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

// Root learns a user's home from the password database only, whatever HOME says.
TEST(Platform, AUsersHomeComesFromThePasswordDatabase) {
    MacRoot mac;
    // The lookup goes by numeric user ID: 0 gives root's folder, while an ID without an entry
    // gives nullopt instead of a made-up path.
    EXPECT_EQ(vessik::Platform::homeDirectoryOf(65534), mac.root() / "Users" / "nobody");
    EXPECT_EQ(vessik::Platform::homeDirectoryOf(0), mac.root() / "Users" / "root");
    EXPECT_EQ(vessik::Platform::homeDirectoryOf(3999999999u), std::nullopt);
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

TEST(FreeCapacity, PrefersAPositiveImportantUsageFigure) {
    const auto fallback = [] { return std::int64_t{7}; };
    using Volume = vessik::Platform::VolumeCapacity;
    EXPECT_EQ(vessik::Platform::chooseCapacity(Volume{500, 300}, fallback), 500);
    // Zero counts as no figure: {0, 300} moves on to 300, and {0, nullopt} to the callback's 7, a
    // number neither field holds.
    EXPECT_EQ(vessik::Platform::chooseCapacity(Volume{0, 300}, fallback), 300);
    EXPECT_EQ(vessik::Platform::chooseCapacity(Volume{std::nullopt, 300}, fallback), 300);
    EXPECT_EQ(vessik::Platform::chooseCapacity(Volume{0, std::nullopt}, fallback), 7);
    EXPECT_EQ(vessik::Platform::chooseCapacity(Volume{}, fallback), 7);
}

TEST(FreeCapacity, MeasuresTheVolumeOfAnExistingItemAndFailsForAMissingOne) {
    MacRoot mac;
    EXPECT_GT(vessik::Platform::availableCapacity(mac.tmp()), 0);
    EXPECT_THROW(vessik::Platform::availableCapacity(mac.tmp() / "missing"), std::system_error);
}

} // namespace
