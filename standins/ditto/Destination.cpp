/*
 * Opens and prepares places to write below the Mac root, working from open folder descriptors
 * instead of whole paths. openDestination() finds the part of the path that exists, checks where
 * it really lies, and then creates the rest one name at a time through openOrMakeFolder().
 * removeExistingFile() clears a name before a new file or link is made there. Failures are thrown
 * as Failure with the path in the text.
 */
#include "ditto/Destination.hpp"

#include "common/StandinContext.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace ditto {
namespace fs = std::filesystem;

namespace {

std::string errorText(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// The real path of an open folder, read back from the descriptor so that a swap of a parent
// after the check cannot move the write elsewhere.
fs::path pathOf(int fd) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) {
        return {};
    }
    return fs::path(std::string(buffer, static_cast<std::size_t>(n)));
}

} // namespace

Fd openDestination(const fs::path& destination, const fs::path& macRoot) {
    std::error_code ec;
    const fs::path target = fs::absolute(destination, ec).lexically_normal();
    const fs::path root = fs::canonical(macRoot, ec);
    if (ec) {
        throw Failure(errorText(macRoot.string()));
    }
    // The longest part of the destination that exists already; the rest is created below it.
    fs::path existing = target;
    std::vector<std::string> missing;
    // For /mac/a/b/c where only /mac/a exists, this leaves existing = /mac/a and missing = {b, c}.
    // symlink_status does not follow links, so a dangling link counts as existing and ends the
    // search.
    while (!fs::exists(fs::symlink_status(existing, ec)) && existing.has_relative_path()) {
        missing.insert(missing.begin(), existing.filename().string());
        existing = existing.parent_path();
    }
    if (fs::is_symlink(fs::symlink_status(existing, ec))) {
        throw Failure(existing.string() + ": destination is a symbolic link");
    }
    Fd folder(::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        throw Failure(errorText(existing.string()));
    }
    // Links in earlier parts of the path are followed by open(), so the descriptor's real path
    // decides. This must precede the loop below, or folders could be created outside the root.
    if (!standin::isInside(pathOf(folder.get()), root)) {
        throw Failure(target.string() + ": destination lies outside the Mac root");
    }
    fs::path shown = existing;
    for (const auto& name : missing) {
        if (name == "..") {
            throw Failure(target.string() + ": destination lies outside the Mac root");
        }
        shown /= name;
        folder = openOrMakeFolder(folder.get(), name, 0755, shown.string());
    }
    return folder;
}

Fd openOrMakeFolder(int parent, const std::string& name, mode_t mode,
                    const std::string& shownPath) {
    // Creating first and accepting EEXIST leaves no gap between a test and the creation. The mode,
    // reduced by the umask, applies to a new folder; an existing one keeps its own.
    if (::mkdirat(parent, name.c_str(), mode) != 0 && errno != EEXIST) {
        throw Failure(errorText(shownPath));
    }
    Fd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat st {};
            if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode)) {
                throw Failure(shownPath + ": refusing to write through a symbolic link");
            }
            throw Failure(shownPath + ": Not a directory");
        }
        throw Failure(errorText(shownPath));
    }
    return folder;
}

void removeExistingFile(int parent, const std::string& name, const std::string& shownPath) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw Failure(errorText(shownPath));
    }
    if (S_ISDIR(st.st_mode)) {
        throw Failure(shownPath + ": Is a directory");
    }
    if (S_ISLNK(st.st_mode)) {
        throw Failure(shownPath + ": refusing to write through a symbolic link");
    }
    // Unlinking, instead of truncating, leaves other hard links to the old file with their
    // contents.
    if (::unlinkat(parent, name.c_str(), 0) != 0) {
        throw Failure(errorText(shownPath));
    }
}

} // namespace ditto
