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
