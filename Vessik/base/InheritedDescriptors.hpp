// A started tool inherits only the descriptors its spawn file actions give it (its standard
// streams): one that other code of this process left inheritable must not hold another run's
// pipe or file open, nor reach a tool that runs as root.
#pragma once

#include <spawn.h>

namespace vessik {

// Adds what closes every other descriptor in the child to `actions`, and returns the spawn
// attribute flags to set beside the caller's own (none on most systems).
short closeOtherDescriptorsOnSpawn(posix_spawn_file_actions_t* actions);

} // namespace vessik
