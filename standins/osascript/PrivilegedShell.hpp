// Runs the approved command as "do shell script ... with administrator privileges" does: as root
// (real and effective user and group 0), with /bin/sh -c, from "/" of the Mac, with the null
// device as input and a minimal environment. Nothing of the caller's environment reaches the
// root command except what the simulation itself needs: PATH, and BRAMLET_MAC_ROOT set to the
// stand-in's own Mac root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace standin::osascript {

struct ShellResult {
    int status = 0; // the exit status, or 128 plus the signal that ended the shell
    std::string out;
    std::string err;
};

// Sets real, effective and saved user and group ids to 0 and the groups to root's own.
// False when this process may not (neither root nor the set-uid build).
bool becomeRoot();

// std::nullopt when the shell cannot be started.
std::optional<ShellResult> runShell(const std::string& command,
                                    const std::filesystem::path& macRoot);

} // namespace standin::osascript
