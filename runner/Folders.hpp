// Small file-system steps that the runner's own moves share: they act on names as they are,
// never through a link at the last component.
#pragma once

#include <filesystem>
#include <sys/types.h>

namespace kestrane {

// Whether anything is at the name: an item of any kind, or a link (even a dangling one).
bool isPresent(const std::filesystem::path& path);
// Whether the name itself is a folder (a link to one is not).
bool isFolder(const std::filesystem::path& path);

// Creates the folder and its missing parents, each new one with exactly `mode` (the caller's
// umask does not reach root's folders). Existing folders are left as they are. Throws
// std::system_error with the platform's description.
void createFolders(const std::filesystem::path& folder, mode_t mode);

} // namespace kestrane
