// An owned file descriptor, and the one way the library opens a file it means to read whole.
//
// Opening with O_NONBLOCK and checking fstat before the first read means a path that is (or was
// swapped for) a FIFO, device or socket is refused instead of blocking the caller forever.
#pragma once

#include <filesystem>
#include <utility>

namespace vessik {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes the descriptor held so far (an error while closing is ignored) and takes `fd`.
    void reset(int fd = -1);
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

struct RegularFileOpen {
    FileDescriptor fd; // open when the path is a regular file or a link to one
    int error = 0;     // errno of the failed step, 0 on success
    bool notRegular =
        false; // the path exists but is no regular file (FIFO, device, socket, folder)
    unsigned long long size = 0; // st_size at open
};

// Follows links. Never blocks on a FIFO and never opens a socket or device node: the path is
// checked with stat first, and the opened descriptor again with fstat.
RegularFileOpen openRegularFileForReading(const std::filesystem::path& path);
// The same for `relativePath` under an open folder (`folderFd`), which spares walking the
// folder's own path again for every file in it.
RegularFileOpen openRegularFileForReadingAt(int folderFd, const char* relativePath);

// A folder opened to reach the items inside it (by openat), also where it may be searched but
// not listed: `flags` (O_NOFOLLOW, ...) are added to what opens it for searching only where the
// system has that (Linux's O_PATH, else POSIX's O_SEARCH), else it is opened for reading.
FileDescriptor openFolderToSearch(const char* path, int flags);

} // namespace vessik
