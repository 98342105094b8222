/*
 * Checks folder creation and the presence test on real paths below a temporary root, including a
 * restrictive umask, a file in the way and a dangling link.
 */
#include "runner/Folders.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kestrane {
namespace {

namespace fs = std::filesystem;
using bramlet::test::MacRoot;
using bramlet::test::modeOf;

// Root's umask comes from whoever started the prompt; the folders must not depend on it.
TEST(RunnerFolders, NewFoldersGetExactlyTheModeAndExistingOnesAreLeftAlone) {
    MacRoot mac;
    const fs::path existing = mac.path("/Library/Audio/Plug-In Backups");
    fs::create_directories(existing);
    ::chmod(existing.c_str(), 0700);
    // With this umask a plain mkdir asked for 0755 would give 0700, the same mode the existing
    // folder has and must keep.
    const mode_t saved = ::umask(077);
    // The empty last part makes the path end in a separator, which must not upset the creation.
    createFolders(existing / "2024-05-01 093000" / "VST2" / "", 0755);
    ::umask(saved);
    EXPECT_EQ(modeOf(existing), 0700u);
    EXPECT_EQ(modeOf(existing / "2024-05-01 093000"), 0755u);
    EXPECT_EQ(modeOf(existing / "2024-05-01 093000" / "VST2"), 0755u);
}

TEST(RunnerFolders, AFileInTheWayIsThePlatformsError) {
    MacRoot mac;
    bramlet::test::writeFile(mac.path("/Library/Blocked"), "x");
    EXPECT_THROW(createFolders(mac.path("/Library/Blocked/Inside"), 0755), std::system_error);
}

TEST(RunnerFolders, PresenceCountsADanglingLink) {
    MacRoot mac;
    const fs::path link = mac.path("/Library/Dangling");
    fs::create_symlink(mac.path("/Library/Missing"), link);
    // Following the link would report its missing target instead.
    EXPECT_TRUE(isPresent(link));
    EXPECT_FALSE(isPresent(mac.path("/Library/Missing")));
}

} // namespace
} // namespace kestrane
