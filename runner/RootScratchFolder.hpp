// Root's own temporary files (the package copy, the choices file, the installer's log, the
// staging of a loose bundle) live in a fresh folder that only root can enter: mode 0700, owned
// by root, made inside root's own temporary directory. That directory never comes from the
// caller's environment (TMPDIR belongs to the user who started the prompt); it is taken by its
// real path, and every folder above that must be root's and closed to others, so no user
// process can swap a name inside.
#pragma once

#include "Vessik/base/FileDescriptor.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kestrane {

// Root's temporary directory: the system's per-user temporary folder for root on a Mac; on the
// simulated Mac "/private/var/folders/zz/root/T" under the Mac root, made when missing.
std::filesystem::path rootTemporaryDirectory();

class RootScratchFolder {
public:
    // Throws std::system_error, or PluginProblem when root's temporary directory (or a folder
    // above it) is not root's alone.
    static RootScratchFolder create();

    ~RootScratchFolder(); // removes the folder with everything in it, errors ignored
    RootScratchFolder(RootScratchFolder&& other) noexcept;
    RootScratchFolder& operator=(RootScratchFolder&&) = delete;
    RootScratchFolder(const RootScratchFolder&) = delete;
    RootScratchFolder& operator=(const RootScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // A new file in the folder (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC), opened for reading and
    // writing. Throws std::system_error.
    vessik::FileDescriptor createFile(std::string_view name, mode_t mode) const;
    // A new folder in the folder, no parents made. Throws std::system_error.
    std::filesystem::path createFolder(std::string_view name, mode_t mode) const;

private:
    explicit RootScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_; // empty once moved from
};

// Removes the item with everything in it when there is one; errors are ignored.
void removeIfPresent(const std::filesystem::path& item);

} // namespace kestrane
