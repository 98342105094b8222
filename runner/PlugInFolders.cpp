/*
 * Builds the list of real plug-in folders, system ones first, then those in the manifest owner's
 * home. A folder that cannot be resolved is skipped rather than failing the list, and without an
 * owner or a resolvable home only system folders are returned.
 */
#include "runner/PlugInFolders.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/model/PlugInFormat.hpp"

namespace kestrane {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> realFolder(const fs::path& folder) {
    try {
        return fs::path(vessik::Hashing::resolvedRealPath(folder));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::vector<fs::path> verifiablePlugInFolders(std::optional<uid_t> manifestOwner) {
    std::vector<fs::path> folders;
    for (const vessik::PlugInFormat format : vessik::allPlugInFormats) {
        if (auto folder = realFolder(vessik::systemFolder(format))) {
            folders.push_back(std::move(*folder));
        }
    }
    const auto home =
        manifestOwner ? vessik::Platform::homeDirectoryOf(*manifestOwner) : std::nullopt;
    const auto realHome = home ? realFolder(*home) : std::nullopt;
    if (!realHome) {
        return folders;
    }
    // The trailing slash keeps a sibling from matching: "/Users/ab/x" starts with "/Users/a" but
    // not with "/Users/a/". Both sides are resolved paths, so the prefix test compares like with
    // like.
    const std::string inside = realHome->string() + "/";
    for (const vessik::PlugInFormat format : vessik::allPlugInFormats) {
        auto folder = realFolder(vessik::userFolder(format, *home));
        if (folder && folder->string().starts_with(inside)) {
            folders.push_back(std::move(*folder));
        }
    }
    return folders;
}

} // namespace kestrane
