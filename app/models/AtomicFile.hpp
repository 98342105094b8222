// Saving a file the user chose (a report, an inventory) with the library's atomic write: the
// destination never holds half a file, and a failure comes back as the platform's reason for
// the screens to show. The saved file is readable by others (0644), as any document saved.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bramlet {

// Absent on success, else the platform's description of what failed ("Permission denied").
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view bytes);

} // namespace bramlet
