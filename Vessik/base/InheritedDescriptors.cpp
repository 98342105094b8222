#include "Vessik/base/InheritedDescriptors.hpp"

#include <unistd.h>

#if !(defined(__linux__) && !defined(BRAMLET_PORTABLE)) && !defined(__APPLE__)
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <vector>
#endif

namespace vessik {

#if defined(__linux__) && !defined(BRAMLET_PORTABLE)

short closeOtherDescriptorsOnSpawn(posix_spawn_file_actions_t* actions) {
    ::posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
    return 0;
}

#elif defined(__APPLE__)

// Not yet built on a Mac. With this flag the child keeps only what the file actions name.
short closeOtherDescriptorsOnSpawn(posix_spawn_file_actions_t*) {
    return static_cast<short>(POSIX_SPAWN_CLOEXEC_DEFAULT);
}

#else

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The open descriptors above the standard streams, from the process's own descriptor folder
// where the system has one, else by asking each number up to the limit.
std::vector<int> openDescriptors() {
    std::vector<int> found;
    if (const std::unique_ptr<DIR, DirCloser> dir(::opendir("/dev/fd")); dir) {
        const int own = ::dirfd(dir.get());
        while (const dirent* entry = ::readdir(dir.get())) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > STDERR_FILENO && fd != own) {
                found.push_back(static_cast<int>(fd));
            }
        }
        return found;
    }
    const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = STDERR_FILENO + 1; fd < limit; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) {
            found.push_back(fd);
        }
    }
    return found;
}

} // namespace

// Those already marked close-on-exec close by themselves; the others are closed by the spawn.
short closeOtherDescriptorsOnSpawn(posix_spawn_file_actions_t* actions) {
    for (const int fd : openDescriptors()) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            ::posix_spawn_file_actions_addclose(actions, fd);
        }
    }
    return 0;
}

#endif

} // namespace vessik
