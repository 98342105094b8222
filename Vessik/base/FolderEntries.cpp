/*
 * Lists an open folder one entry per call, through kernel records parsed in place or through a
 * directory stream, as the build selects. Either way next() skips the folder's own two dot entries
 * and sets ended_ at the end or on an error, after which further calls return nothing without
 * reading again. A returned name points into storage that a later call may overwrite.
 */
#include "Vessik/base/FolderEntries.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace vessik {

namespace {

bool isSelfOrParent(std::string_view name) {
    return name == "." || name == "..";
}

} // namespace

#if defined(__linux__) && !defined(BRAMLET_PORTABLE)

FolderEntries::~FolderEntries() = default;

std::optional<FolderEntries::Entry> FolderEntries::next() {
    for (;;) {
        if (used_ == filled_) {
            if (ended_) {
                return std::nullopt;
            }
            ssize_t count = 0;
            // A signal that interrupts the read is no error, so the read is repeated.
            do {
                count = ::getdents64(fd_, buffer_.data(), buffer_.size());
            } while (count < 0 && errno == EINTR);
            // At the end and on an error both positions become 0, so the next call enters this
            // branch again and stops at ended_.
            used_ = 0;
            filled_ = count > 0 ? static_cast<std::size_t>(count) : 0;
            if (count <= 0) {
                ended_ = true;
                error_ = count < 0 ? errno : 0;
                return std::nullopt;
            }
        }
        // The records are laid out by the kernel, each aligned to 8 bytes.
        const auto* record = reinterpret_cast<const dirent64*>(buffer_.data() + used_);
        used_ += record->d_reclen;
        // Records are padded, so the length of the name is not d_reclen minus the offset: "a" has
        // a 24-byte record with the name at offset 19, leaving 5 bytes of which strnlen counts 1.
        const std::size_t room = record->d_reclen - offsetof(dirent64, d_name);
        const std::string_view name(record->d_name, ::strnlen(record->d_name, room));
        if (!isSelfOrParent(name)) {
            return Entry{name, record->d_type};
        }
    }
}

#else

FolderEntries::~FolderEntries() {
    if (stream_) {
        ::closedir(stream_);
    }
}

// The stream owns a duplicate, so the caller's descriptor stays its own; the two share the
// reading position, as the direct reads on Linux do.
std::optional<FolderEntries::Entry> FolderEntries::next() {
    if (ended_) {
        return std::nullopt;
    }
    if (!stream_) {
        const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        stream_ = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (!stream_) {
            // Saved before close, which may change errno. A failed fdopendir leaves the duplicate
            // open, hence the close below.
            error_ = errno;
            ended_ = true;
            if (copy >= 0) {
                ::close(copy);
            }
            return std::nullopt;
        }
    }
    for (;;) {
        // readdir returns null both at the end and on an error. With errno cleared first, a value
        // other than 0 afterwards means an error.
        errno = 0;
        const dirent* record = ::readdir(stream_);
        if (!record) {
            error_ = errno;
            ended_ = true;
            return std::nullopt;
        }
        const std::string_view name(record->d_name);
        if (!isSelfOrParent(name)) {
            return Entry{name, record->d_type};
        }
    }
}

#endif

} // namespace vessik
