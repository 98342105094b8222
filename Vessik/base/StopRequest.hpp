// The stop request of an install run ("stop.request"): its existence alone asks the runner to
// stop before the next plan; the runner never reads its content.
#pragma once

#include <filesystem>

namespace vessik::StopRequest {

// Creates the file with the content "stop\n" and permissions 0644; asking again when it
// already exists is fine. Throws std::system_error.
void write(const std::filesystem::path& path);

// Whether anything exists under the name (a link counts without being followed).
bool exists(const std::filesystem::path& path);

} // namespace vessik::StopRequest
