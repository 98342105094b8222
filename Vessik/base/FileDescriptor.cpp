#include "Vessik/base/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vessik {

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) {
        // Linux closes the descriptor even when close reports EINTR, so it is never retried.
        ::close(fd_);
    }
    fd_ = fd;
}

FileDescriptor openFolderToSearch(const char* path, int flags) {
#if defined(__linux__) && !defined(BRAMLET_PORTABLE)
    constexpr int searchOnly = O_PATH;
#elif defined(O_SEARCH)
    constexpr int searchOnly = O_SEARCH;
#else
    constexpr int searchOnly = O_RDONLY;
#endif
    return FileDescriptor(::open(path, searchOnly | O_DIRECTORY | O_CLOEXEC | flags));
}

RegularFileOpen openRegularFileForReading(const std::filesystem::path& path) {
    return openRegularFileForReadingAt(AT_FDCWD, path.c_str());
}

RegularFileOpen openRegularFileForReadingAt(int folderFd, const char* relativePath) {
    RegularFileOpen result;
    struct stat info {};
    if (::fstatat(folderFd, relativePath, &info, 0) != 0) {
        result.error = errno;
        return result;
    }
    // Opening a device or a socket can itself have effects or fail oddly; refuse them unopened.
    if (!S_ISREG(info.st_mode)) {
        result.notRegular = true;
        return result;
    }
    FileDescriptor fd(::openat(folderFd, relativePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        result.error = errno;
        return result;
    }
    // The name may have been swapped between stat and open.
    if (::fstat(fd.get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.notRegular = true;
        return result;
    }
    result.size = static_cast<unsigned long long>(info.st_size);
    result.fd = std::move(fd);
    return result;
}

} // namespace vessik
