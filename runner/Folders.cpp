/*
 * Looks at names with lstat, so that a link counts as itself, and creates chains of missing
 * folders from the top down.
 */
#include "runner/Folders.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace kestrane {

namespace fs = std::filesystem;

bool isPresent(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void createFolders(const fs::path& folder, mode_t mode) {
    fs::path start = folder.lexically_normal();
    if (!start.has_filename() && start.has_parent_path()) {
        start = start.parent_path(); // "a/b/" names the folder "a/b"
    }
    std::vector<fs::path> missing;
    // Climbs until a name is present. With only "/x" there, "/x/a/b" collects "/x/a/b" and then
    // "/x/a", which the next loop creates in reverse.
    for (fs::path step = start; !step.empty() && !isPresent(step); step = step.parent_path()) {
        missing.push_back(step);
        // The root is its own parent, so without this the climb would not end.
        if (step == step.root_path()) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), mode) != 0) {
            if (errno == EEXIST) {
                continue; // made by someone else meanwhile: not ours to change
            }
            throw std::system_error(errno, std::generic_category(),
                                    "Could not create the folder " + it->string());
        }
        // mkdir cuts the mode by the umask: 0775 under umask 077 would stay 0700 without this
        // call.
        if (::chmod(it->c_str(), mode) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Could not set the mode of " + it->string());
        }
    }
}

} // namespace kestrane
