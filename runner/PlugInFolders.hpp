// The folders whose bundles the runner looks at as root when it verifies a plan: nothing else is
// read on a manifest's word.
#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace kestrane {

// The system's plug-in folders and those of the manifest's owner (home folder from the password
// database, never from the environment), each by its real path. A user folder whose real path
// leaves its owner's home is left out.
std::vector<std::filesystem::path> verifiablePlugInFolders(std::optional<uid_t> manifestOwner);

} // namespace kestrane
