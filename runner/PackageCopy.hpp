// Root installs the copy it checked, never the user's file: a package (a flat file or a folder
// tree) is copied into root's own scratch folder, and only that copy is hashed, assessed and
// handed to the installer, so a user process that swaps the original after the check changes
// nothing that is installed.
#pragma once

#include <filesystem>

namespace kestrane {

// Copies `source` into `folder` under its own name and returns the copy's path. The source is
// read without following links: a link in its place is refused, links inside a folder are
// copied as links, and anything that is neither a folder, a regular file nor a link is refused
// (PluginProblem "Package changed since review. …"). Files are cloned (copy-on-write) where the
// file system can, else copied; set-uid, set-gid and sticky bits are dropped. Before its first
// byte is copied, a file is refused (PluginProblem saying why) when it is sparse or when it
// would leave less than the disk headroom free on the folder's volume; a file that grows past
// the length it had when opened is refused while it is copied. Throws std::system_error for
// platform failures.
std::filesystem::path copyPackage(const std::filesystem::path& source,
                                  const std::filesystem::path& folder);

} // namespace kestrane
