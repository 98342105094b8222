// The entries of an open folder. On Linux they are read straight from its descriptor: a
// directory stream (fdopendir) would check the descriptor with a stat and two fcntl calls for
// every folder, which is a third of a plug-in scan's system calls. Elsewhere (and in the portable
// build) through a directory stream on a duplicate of the descriptor.
#pragma once

#include <array>
#include <cstddef>
#include <dirent.h>
#include <optional>
#include <string_view>

namespace vessik {

class FolderEntries {
public:
    struct Entry {
        std::string_view name;  // valid until the next call of next(); ends before a NUL, so
                                // name.data() can be handed to a system call
        unsigned char type = 0; // DT_DIR, DT_REG, DT_LNK, ...; DT_UNKNOWN where the file
                                // system does not say (the caller must stat then)
    };

    // Reads `folderFd`, which must be open for reading as a folder and stay open while this
    // lists it; the descriptor is neither owned nor closed.
    explicit FolderEntries(int folderFd) : fd_(folderFd) {}
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // The next entry, "." and ".." left out; none at the end and after a read error.
    std::optional<Entry> next();
    // The errno of a failed read, 0 when the listing ended normally (or has not ended).
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
    bool ended_ = false;
#if defined(__linux__) && !defined(BRAMLET_PORTABLE)
    std::size_t used_ = 0;
    std::size_t filled_ = 0;
    alignas(8) std::array<char, 16384> buffer_; // not cleared: the kernel fills what is read
#else
    DIR* stream_ = nullptr; // opened on the first call of next()
#endif
};

} // namespace vessik
