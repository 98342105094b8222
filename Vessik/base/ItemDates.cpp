#include "Vessik/base/ItemDates.hpp"

#include <fcntl.h>

#if defined(__APPLE__)
#include <cstdint>
#include <sys/attr.h>
#include <unistd.h>
#endif

namespace vessik {

namespace {

Date dateOf(std::int64_t seconds, std::int64_t nanoseconds) {
    return Date::fromUnixSeconds(static_cast<double>(seconds) +
                                 static_cast<double>(nanoseconds) / 1e9);
}

} // namespace

Date modificationDate(const struct stat& info) {
#if defined(__APPLE__)
    return dateOf(info.st_mtimespec.tv_sec, info.st_mtimespec.tv_nsec);
#else
    return dateOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
#endif
}

#if defined(__linux__) && !defined(BRAMLET_PORTABLE)

// No date of addition to the parent folder is kept here, so the creation time stands for it; it
// comes only from statx, and only where the file system records it.
ItemDates itemDatesAt(int fd) {
    ItemDates dates;
    struct statx own {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &own) != 0) {
        return dates;
    }
    if ((own.stx_mask & STATX_BTIME) != 0) {
        dates.added = dateOf(own.stx_btime.tv_sec, own.stx_btime.tv_nsec);
    }
    if ((own.stx_mask & STATX_MTIME) != 0) {
        dates.modified = dateOf(own.stx_mtime.tv_sec, own.stx_mtime.tv_nsec);
    }
    return dates;
}

#elif defined(__APPLE__)

// Not yet built on a Mac. The volume keeps the date an item was added to its folder (the
// Finder's "Date Added"); where the volume does not return it, the birth time stands in.
ItemDates itemDatesAt(int fd) {
    ItemDates dates;
    attrlist request{};
    request.bitmapcount = ATTR_BIT_MAP_COUNT;
    request.commonattr = ATTR_CMN_RETURNED_ATTRS | ATTR_CMN_ADDEDTIME;
    struct Reply {
        std::uint32_t length;
        attribute_set_t returned;
        timespec added;
    } __attribute__((aligned(4), packed));
    Reply reply{};
    if (::fgetattrlist(fd, &request, &reply, sizeof reply, 0) == 0 &&
        (reply.returned.commonattr & ATTR_CMN_ADDEDTIME) != 0) {
        dates.added = dateOf(reply.added.tv_sec, reply.added.tv_nsec);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return dates;
    }
    if (!dates.added) {
        dates.added = dateOf(info.st_birthtimespec.tv_sec, info.st_birthtimespec.tv_nsec);
    }
    dates.modified = modificationDate(info);
    return dates;
}

#else

// POSIX keeps no creation time: only the modification date is known.
ItemDates itemDatesAt(int fd) {
    ItemDates dates;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        dates.modified = modificationDate(info);
    }
    return dates;
}

#endif

} // namespace vessik
