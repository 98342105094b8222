// Writing below one destination folder without ever following a link.
//
// The stand-in may run as root, so everything it writes lies inside the Mac root: the
// destination folder is opened once, its real path checked against the root, and every later
// name is created relative to an open folder with O_NOFOLLOW. A link met on the way is refused,
// never written through.
#pragma once

#include "common/Fd.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ditto {

using standin::Fd;

// Every failure of the tool: the text follows "ditto: " on standard error, exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Creates the destination folder and its missing parents, then opens it. The folder's real
// path must lie inside macRoot.
Fd openDestination(const std::filesystem::path& destination, const std::filesystem::path& macRoot);

// Opens the folder `name` inside `parent`, creating it with `mode` when it is missing. A link
// or anything else that is not a folder is refused.
Fd openOrMakeFolder(int parent, const std::string& name, mode_t mode, const std::string& shownPath);

// Removes a file or link that is in the way of a new file; a folder in the way is refused.
void removeExistingFile(int parent, const std::string& name, const std::string& shownPath);

} // namespace ditto
