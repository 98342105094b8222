#include "Vessik/base/FolderEntries.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <sys/types.h>

namespace vessik {

std::optional<FolderEntries::Entry> FolderEntries::next() {
    for (;;) {
        if (used_ == filled_) {
            if (ended_) {
                return std::nullopt;
            }
            ssize_t count = 0;
            do {
                count = ::getdents64(fd_, buffer_.data(), buffer_.size());
            } while (count < 0 && errno == EINTR);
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
        const std::size_t room = record->d_reclen - offsetof(dirent64, d_name);
        const std::string_view name(record->d_name, ::strnlen(record->d_name, room));
        if (name != "." && name != "..") {
            return Entry{name, record->d_type};
        }
    }
}

} // namespace vessik
