// Applying an entry's owner, mode and times to what was just written.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ditto {

// Owner first (changing it clears set-id bits), then mode, then times.
inline void applyMetadata(int fd, const struct stat& st) {
    if (::geteuid() == 0) {
        (void)::fchown(fd, st.st_uid, st.st_gid);
    }
    (void)::fchmod(fd, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(fd, times);
}

} // namespace ditto
