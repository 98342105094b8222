// File-system work shared by the stand-ins that change files as root (chown, chmod, mv, xattr):
// the physical tree walk of the BSD tools, the Mac-root boundary and macOS error texts.
#pragma once

#include "common/StandinContext.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace standin {

struct WalkOptions {
    // -R: descend into folders and never follow a symbolic link, the top included (the BSD tools'
    // default physical walk). Without it only the top is visited, taken through a link.
    bool recursive = false;
    // Visit a folder after its content (chown) instead of before it (chmod, which may have to
    // open a folder up before it can be read).
    bool foldersLast = false;
};

using WalkVisitor = std::function<void(const std::filesystem::path&, const struct stat&)>;
using WalkErrorSink = std::function<void(const std::filesystem::path&, int error)>;

// Visits `top` and, with WalkOptions::recursive, everything below it, links included as
// themselves (their lstat). A top that cannot be examined or a folder that cannot be read goes to
// onError with its errno and the walk goes on, as the tools do.
void walkTree(const std::filesystem::path& top, const WalkOptions& options,
              const WalkVisitor& visit, const WalkErrorSink& onError);

// The real path of `path`: the nearest existing ancestor of its folder resolved, the rest of the
// components appended. The last component is resolved too when followLast is set and it exists.
std::filesystem::path resolvedPath(const std::filesystem::path& path, bool followLast);

// Everything these stand-ins change lies inside the Mac root, also when reached through links:
// a path outside it means the caller forgot to translate a macOS path. Fails with status 1
// ("<tool>: <path>: outside the simulated Mac <root>") otherwise.
void requireInsideMacRoot(const Context& context, const std::filesystem::path& path,
                          bool followLast);

// strerror(error) in the words macOS uses for it.
std::string macErrorText(int error);

} // namespace standin
