// The dates the file system keeps for an item, read the way each system offers them.
#pragma once

#include "Vessik/base/Dates.hpp"

#include <optional>
#include <sys/stat.h>

namespace vessik {

struct ItemDates {
    // When the item was put where it is: the date the volume records for that where it keeps
    // one, else the item's creation (birth) time; absent where neither is kept.
    std::optional<Date> added;
    std::optional<Date> modified;
};

// The dates of the item open as `fd` (a descriptor opened only to search a folder will do).
ItemDates itemDatesAt(int fd);

// The modification date of an item stat has described.
Date modificationDate(const struct stat& info);

} // namespace vessik
