#include "runner/RootScratchFolder.hpp"

#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace kestrane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A folder root can trust with its files: a real folder (not a link), owned by root, that
// nobody else can write into, or a sticky one (as /tmp) where others cannot rename root's
// entries.
void requireRootsFolder(const fs::path& folder, bool allowSticky) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        throwErrno("Could not examine " + folder.string());
    }
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    if (!S_ISDIR(info.st_mode) || info.st_uid != 0 || (othersWrite && !(allowSticky && sticky))) {
        throw vessik::PluginProblem("The runner's temporary folder " + folder.string() +
                                    " is not safe to use. Nothing was installed.");
    }
}

void requireRootsFolderChain(const fs::path& base) {
    requireRootsFolder(base, false);
    for (fs::path above = base.parent_path(); !above.empty(); above = above.parent_path()) {
        requireRootsFolder(above, true);
        if (above == above.root_path()) {
            break;
        }
    }
}

// The folder as it really lies: the folder-chain check refuses every link on the way, and on a
// Mac root's temporary folder is reached through one (/var leads to private/var). Every name
// used from here on is the resolved one, so no link is left to be swapped later.
fs::path resolvedFolder(const fs::path& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        throwErrno("Could not resolve " + folder.string());
    }
    return fs::path(resolved);
}

} // namespace

fs::path rootTemporaryDirectory() {
#ifdef BRAMLET_SIMULATED_MAC
    const fs::path base = vessik::Platform::macPath("/private/var/folders/zz/root/T");
    std::error_code ignored;
    fs::create_directories(base, ignored);
    ::chmod(base.c_str(), 0700);
    return base;
#else
    char buffer[PATH_MAX];
    const size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
    if (length == 0 || length > sizeof buffer) {
        throwErrno("Could not find the temporary folder of root");
    }
    return fs::path(buffer);
#endif
}

RootScratchFolder RootScratchFolder::create() {
    const fs::path base = resolvedFolder(rootTemporaryDirectory());
    requireRootsFolderChain(base);
    std::string pattern = (base / "bramlet-runner-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throwErrno("Could not make a temporary folder in " + base.string());
    }
    RootScratchFolder folder{fs::path(pattern)};
    requireRootsFolder(folder.path_, false);
    return folder;
}

RootScratchFolder::RootScratchFolder(RootScratchFolder&& other) noexcept
    : path_(std::exchange(other.path_, fs::path())) {}

RootScratchFolder::~RootScratchFolder() {
    if (!path_.empty()) {
        removeIfPresent(path_);
    }
}

vessik::FileDescriptor RootScratchFolder::createFile(std::string_view name, mode_t mode) const {
    const fs::path file = path_ / std::string(name);
    vessik::FileDescriptor fd(
        ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) {
        throwErrno("Could not create " + file.string());
    }
    return fd;
}

fs::path RootScratchFolder::createFolder(std::string_view name, mode_t mode) const {
    const fs::path folder = path_ / std::string(name);
    if (::mkdir(folder.c_str(), mode) != 0) {
        throwErrno("Could not create " + folder.string());
    }
    return folder;
}

void removeIfPresent(const fs::path& item) {
    std::error_code ignored;
    fs::remove_all(item, ignored);
}

} // namespace kestrane
