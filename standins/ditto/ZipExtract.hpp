// "ditto -x -k SRC DST": extracts a ZIP archive by walking its central directory.
//
// Names are split at "/" only (a backslash is an ordinary character, as on macOS); empty and
// "." parts are dropped. Absolute names, ".." parts and anything that would be written through
// a link (an entry below a link entry, an existing link in the way) are refused. Unix modes and
// links of archives made on Unix are kept; stored and deflated entries are supported and their
// CRC-32 is checked.
#pragma once

#include <filesystem>

namespace ditto {

void extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                const std::filesystem::path& macRoot);

} // namespace ditto
