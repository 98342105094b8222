// Writes a whole file in one step: the bytes go to a temporary file beside the target that then
// replaces it, so a reader (the runner, the installer tool) never sees part of the file.
#pragma once

#include <filesystem>
#include <string_view>

namespace vessik::AtomicFile {

// The temporary file is removed on every failure. Throws std::system_error.
void write(const std::filesystem::path& path, std::string_view bytes);

} // namespace vessik::AtomicFile
