/*
 * Tests paths, ownership and the backup stamp before the runner relies on them, giving no owner
 * for an event file that fails a test and throwing for a malformed stamp.
 */
#include "runner/ManifestChecks.hpp"

#include "Vessik/base/Dates.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include <sys/stat.h>
#include <system_error>

namespace kestrane {

std::optional<uid_t> manifestOwner(const std::filesystem::path& manifest) {
    struct stat info {};
    if (::lstat(manifest.c_str(), &info) == 0) {
        return info.st_uid;
    }
    return std::nullopt;
}

std::optional<uid_t> runEventFileOwner(const std::filesystem::path& manifest,
                                       const std::filesystem::path& events,
                                       const vessik::RunFolderNames::RunKind& kind) {
    const std::filesystem::path folder = manifest.parent_path();
    // Names are compared first, so a path of the wrong shape is refused without a look at the
    // disk.
    if (manifest.filename() != kind.manifestName ||
        events.filename() != vessik::RunFolderNames::eventFileName ||
        events.parent_path() != folder ||
        !vessik::RunFolderNames::isRunFolderName(folder.filename().string(), kind)) {
        return std::nullopt;
    }
    struct stat info {};
    // lstat does not follow a link, so a run folder that is itself a link fails S_ISDIR. Mode 0755
    // passes; 0775 fails on the group's write bit.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::nullopt;
    }
    // The application makes the run folder before it writes the manifest into it: a missing
    // manifest is the folder owner's.
    if (manifestOwner(manifest).value_or(info.st_uid) != info.st_uid) {
        return std::nullopt;
    }
    return info.st_uid;
}

std::string refusalReason(const vessik::ManifestFile::Verified& verified,
                          std::string_view changedMessage) {
    using vessik::ManifestFile::Refusal;
    if (verified.refusal == Refusal::digestMismatch) {
        return std::string(changedMessage);
    }
    // With error 0 there is no failed system call to describe, and a text made from that number
    // would read as success rather than as a refusal.
    if (verified.error == 0) {
        return "The manifest is not a regular file.";
    }
    return std::system_error(verified.error, std::generic_category(), "Could not read the manifest")
        .what();
}

void requireBackupStamp(std::string_view stamp) {
    if (!vessik::Dates::isBackupStamp(stamp)) {
        throw vessik::PluginProblem("The backup stamp is not of the form yyyy-MM-dd HHmmss.");
    }
}

} // namespace kestrane
