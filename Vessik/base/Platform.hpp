// Where the macOS world is. On a Mac every absolute path means itself; in a simulated build
// (BRAMLET_SIMULATED_MAC) every absolute macOS path lies under one folder, the Mac root: the
// environment variable BRAMLET_MAC_ROOT, read once, else the default chosen at build time.
// This unit is the only place that translates; everything else works with real paths. It also
// answers what the system knows about the user (home, temporary folder) and about a volume (its
// free capacity, how it compares names).
#pragma once

#include "Vessik/base/PathText.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace vessik::Platform {

// The folder that stands for "/" of the Mac ("/" on a real Mac).
std::filesystem::path macRoot();

// A macOS absolute path ("/usr/sbin/installer", "/Library/Audio/Plug-Ins/VST3") as a real path.
std::filesystem::path macPath(std::string_view macosAbsolutePath);

// The current user's home folder: $HOME, else the password database.
std::filesystem::path homeDirectory();

// The home folder of the user `uid` from the password database, never from the environment
// (root's view of its caller); on the simulated Mac "/Users/<account name>" under the Mac root.
// None for an unknown user.
std::optional<std::filesystem::path> homeDirectoryOf(uid_t uid);

// The user's temporary directory: $TMPDIR, else "/tmp" (under the Mac root when simulated).
std::filesystem::path temporaryDirectory();

// How the volume holding `anyItem` compares names. A Mac volume answers for itself; one that
// cannot say counts as telling case apart, the stricter reading for every check that uses it.
PathText::LetterCase letterCaseOfNames(const std::filesystem::path& anyItem);

// Free bytes of the volume holding `anyItem`; throws std::system_error.
std::int64_t availableCapacity(const std::filesystem::path& anyItem);

// What a volume reports: the capacity for important usage and the plain available capacity,
// either of which may be missing. The first positive important-usage figure wins, else the
// plain figure, else `fileSystemFreeSize()`.
struct VolumeCapacity {
    std::optional<std::int64_t> importantUsage;
    std::optional<std::int64_t> available;
};
std::int64_t chooseCapacity(const VolumeCapacity& volume,
                            const std::function<std::int64_t()>& fileSystemFreeSize);

// Tests point the process at a fresh Mac root; std::nullopt returns to the environment's.
void setMacRootForTesting(std::optional<std::filesystem::path> root);

} // namespace vessik::Platform
