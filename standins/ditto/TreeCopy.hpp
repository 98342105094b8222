// "ditto SRC DST": copies a file, a link or a whole folder tree, keeping links as links, modes,
// times and (when run as root) owners. A folder's contents are merged into DST.
#pragma once

#include <filesystem>

namespace ditto {

void copyTree(const std::filesystem::path& source, const std::filesystem::path& destination,
              const std::filesystem::path& macRoot);

} // namespace ditto
