#include "osascript/SetuidGate.hpp"

#include <filesystem>
#include <sys/stat.h>

namespace standin::osascript {
namespace fs = std::filesystem;

namespace {

// Only root can replace `path` or, for a folder, what is in it. A sticky folder that others may
// write (the temporary folder) still keeps root's entries root's.
bool onlyRootChanges(const fs::path& path, bool mustBeFolder) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != 0 || S_ISLNK(st.st_mode)) {
        return false;
    }
    if (mustBeFolder && !S_ISDIR(st.st_mode)) {
        return false;
    }
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 ||
           (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX));
}

// Every folder from `folder` up to "/".
bool folderChainOnlyRootChanges(fs::path folder) {
    while (true) {
        if (!onlyRootChanges(folder, true)) {
            return false;
        }
        if (folder == folder.root_path()) {
            return true;
        }
        folder = folder.parent_path();
    }
}

} // namespace

std::optional<std::string> untrustedInvocation(const std::string& argv0,
                                               const std::string& toolMacPath) {
    std::error_code invokedError, selfError;
    const fs::path invoked = fs::path(argv0).lexically_normal();
    const fs::path invokedProgram = fs::canonical(invoked, invokedError);
    const fs::path self = fs::canonical("/proc/self/exe", selfError);
    if (!invoked.is_absolute() || invokedError || selfError || invokedProgram != self) {
        return "the set-uid test build must be started by a path that leads to it";
    }
    if (!argv0.ends_with(toolMacPath)) {
        return std::nullopt; // the stand-in context refuses such a start itself
    }
    const fs::path root(argv0.substr(0, argv0.size() - toolMacPath.size()));
    if (!folderChainOnlyRootChanges(invoked.parent_path())) {
        return "the set-uid test build runs only from a Mac root that only root can change";
    }
    std::error_code ec;
    if (fs::exists(root / ".standin", ec) && !onlyRootChanges(root / ".standin", true)) {
        return "the set-uid test build needs a state folder that only root can change";
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> singleQuotedWords(const std::string& command) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (true) {
        if (pos >= command.size() || command[pos] != '\'') {
            return std::nullopt;
        }
        std::string word;
        ++pos;
        while (true) {
            const auto close = command.find('\'', pos);
            if (close == std::string::npos) {
                return std::nullopt;
            }
            word.append(command, pos, close - pos);
            pos = close + 1;
            if (command.compare(pos, 3, "\\''") != 0) {
                break;
            }
            word += '\'';
            pos += 3;
        }
        words.push_back(std::move(word));
        if (pos == command.size()) {
            return words;
        }
        if (command[pos] != ' ') {
            return std::nullopt;
        }
        ++pos;
    }
}

std::optional<std::string> refusedCommand(const std::string& command, const std::string& program) {
    const auto words = singleQuotedWords(command);
    if (!words || words->front() != program) {
        return "The set-uid test build of osascript runs only " + program + ".";
    }
    const fs::path path(program);
    if (!onlyRootChanges(path, false) || !folderChainOnlyRootChanges(path.parent_path())) {
        return program + " is missing or can be changed by others than root.";
    }
    return std::nullopt;
}

} // namespace standin::osascript
