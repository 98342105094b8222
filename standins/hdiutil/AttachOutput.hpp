// What "hdiutil attach" prints: the XML property list of -plist, or the table without it.
#pragma once

#include "AttachState.hpp"

#include <string>

namespace hdiutil {

// The property list the real tool prints: a "system-entities" list with one entity for the
// whole disk (its partition scheme, no mount point) and one per mounted volume.
std::string attachPlist(const AttachedDisk& disk);

// The tab-separated table the real tool prints without -plist.
std::string attachTable(const AttachedDisk& disk);

} // namespace hdiutil
