// Saving a file the user chose (a report, an inventory): written in full to a temporary file
// beside it, then moved into place, so the destination never holds half a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bramlet {

// Absent on success, else the platform's description of what failed.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view bytes);

} // namespace bramlet
