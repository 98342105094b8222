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
    // The application makes the run folder before it writes the manifest into it.
    const std::filesystem::path folder =
        manifest.has_parent_path() ? manifest.parent_path() : std::filesystem::path(".");
    if (::lstat(folder.c_str(), &info) == 0) {
        return info.st_uid;
    }
    return std::nullopt;
}

std::string refusalReason(const vessik::ManifestFile::Verified& verified,
                          std::string_view changedMessage) {
    using vessik::ManifestFile::Refusal;
    if (verified.refusal == Refusal::digestMismatch) {
        return std::string(changedMessage);
    }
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
