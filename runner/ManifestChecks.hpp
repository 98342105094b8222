// The checks both runner modes make before they act on a manifest, and the texts they report.
#pragma once

#include "Vessik/protocol/ManifestFile.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kestrane {

inline constexpr std::string_view notRootMessage =
    "Kestrane must be invoked with administrator privileges.";

// The user who owns the manifest name (the name itself, a link not followed): the only user
// whose event file the runner writes. When the name cannot be looked at, the owner of the
// folder that should hold it, so that the refusal still reaches its user; none when neither can.
std::optional<uid_t> manifestOwner(const std::filesystem::path& manifest);

// Why a manifest that is not a link was refused: `changedMessage` for other bytes than those
// approved, else the platform's description of the failed read.
std::string refusalReason(const vessik::ManifestFile::Verified& verified,
                          std::string_view changedMessage);

// Backup stamps become folder names under /Library: only "yyyy-MM-dd HHmmss" in digits passes.
// Throws PluginProblem otherwise.
void requireBackupStamp(std::string_view stamp);

} // namespace kestrane
