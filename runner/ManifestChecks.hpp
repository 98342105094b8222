// The checks both runner modes make before they act on a manifest, and the texts they report.
#pragma once

#include "Vessik/protocol/ManifestFile.hpp"
#include "Vessik/protocol/RunFolderNames.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kestrane {

inline constexpr std::string_view notRootMessage =
    "Kestrane must be invoked with administrator privileges.";

// The user who owns the manifest name (the name itself, a link not followed); none when it
// cannot be looked at.
std::optional<uid_t> manifestOwner(const std::filesystem::path& manifest);

// The user whose event file the runner writes, and only when `events` is the run's own: named
// "events.ndjson", beside a manifest of the name the application gives `kind`, in a folder
// named as the application names the kind's run folders that belongs to the manifest's owner
// and that nobody else can write into. When the manifest cannot be looked at, the folder's
// owner, so that the refusal of a missing manifest still reaches its run. None otherwise: then
// the runner writes no event at all, whichever user's file the words name.
std::optional<uid_t> runEventFileOwner(const std::filesystem::path& manifest,
                                       const std::filesystem::path& events,
                                       const vessik::RunFolderNames::RunKind& kind);

// Why a manifest that is not a link was refused: `changedMessage` for other bytes than those
// approved, else the platform's description of the failed read.
std::string refusalReason(const vessik::ManifestFile::Verified& verified,
                          std::string_view changedMessage);

// Backup stamps become folder names under /Library: only "yyyy-MM-dd HHmmss" in digits passes.
// Throws PluginProblem otherwise.
void requireBackupStamp(std::string_view stamp);

} // namespace kestrane
