#include "common/StateFolder.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {

namespace {

constexpr mode_t folderMode = 0755;
constexpr mode_t fileMode = 0644;
// No link is followed and no FIFO is waited on; what opens must still prove to be a file.
constexpr int safeOpen = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool ownedByUser(const struct stat& st) {
    return st.st_uid == ::geteuid();
}

// Of the user, and nobody else may change it.
bool usersAlone(int fd, bool folder) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && ownedByUser(st) &&
           (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Fd openFolder(int at, const char* name) {
    return Fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Makes the user's folder with its mode. What stands there after the mkdir is looked at before
// its mode is set: root never changes the mode of a folder that another user put in its place.
Fd madeFolder(int shared, const char* name) {
    if (::mkdirat(shared, name, folderMode) != 0) {
        return {};
    }
    Fd folder = openFolder(shared, name);
    struct stat st {};
    if (folder && ::fstat(folder.get(), &st) == 0 && ownedByUser(st)) {
        ::fchmod(folder.get(), folderMode);
    }
    return folder;
}

} // namespace

StateFolder::StateFolder(const std::filesystem::path& macRoot) {
    const Fd root(::open(macRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Fd shared = root ? openFolder(root.get(), ".standin") : Fd();
    if (!shared) {
        return;
    }
    const std::string user = std::to_string(::geteuid());
    Fd own = openFolder(shared.get(), user.c_str());
    if (!own && errno == ENOENT) {
        own = madeFolder(shared.get(), user.c_str());
    }
    if (own && usersAlone(own.get(), true)) {
        folder_ = std::move(own);
    }
}

Fd StateFolder::open(std::string_view name, int flags) const {
    if (!folder_) {
        return {};
    }
    const std::string file(name);
    if (flags & O_CREAT) {
        Fd made(::openat(folder_.get(), file.c_str(), flags | O_EXCL | safeOpen, fileMode));
        if (made) {
            ::fchmod(made.get(), fileMode);
            return made;
        }
        if (errno != EEXIST) {
            return {};
        }
        flags &= ~O_CREAT;
    }
    Fd existing(::openat(folder_.get(), file.c_str(), flags | safeOpen));
    if (!existing || !usersAlone(existing.get(), false)) {
        return {};
    }
    return existing;
}

std::optional<std::string> StateFolder::read(std::string_view name) const {
    const Fd fd = open(name, O_RDONLY);
    return fd ? readAll(fd.get()) : std::nullopt;
}

std::optional<off_t> StateFolder::append(std::string_view name, std::string_view bytes) const {
    const Fd fd = open(name, O_WRONLY | O_APPEND | O_CREAT);
    if (!fd ||
        ::write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return std::nullopt;
    }
    // An appending write ends where the file ended with it, whatever others append after.
    const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
    return end < 0 ? std::nullopt : std::optional<off_t>(end);
}

Fd StateFolder::openForUpdate(std::string_view name) const {
    return open(name, O_RDWR | O_CREAT);
}

std::optional<std::string> readAll(int fd) {
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace standin
