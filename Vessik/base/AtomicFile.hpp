// Writes a whole file in one step: the bytes go to a temporary file beside the target that then
// replaces it, so a reader (the runner, the installer tool) never sees part of the file.
#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace vessik::AtomicFile {

// The temporary file is removed on every failure. Throws std::system_error. The file gets
// `mode` before it takes the target's place: private by default; documents the user saves for
// themselves are readable as any file they save.
void write(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600);

} // namespace vessik::AtomicFile
