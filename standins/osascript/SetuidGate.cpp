/*
 * Decides whether a set-uid process may act for its caller, and for which command.
 * admitInvocation() turns argv[0] into a resolved Mac root, checks that this running program lies
 * in it behind folders controlled by root, and matches the record kept there against that root and
 * the real user id. refusedCommand() separately checks the command text and the program it names.
 * Both rest on the same ownership test, applied to a path and each folder above it, because
 * whoever can write to a parent folder can swap what lies below.
 */
#include "osascript/SetuidGate.hpp"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace standin::osascript {
namespace fs = std::filesystem;

namespace {

// Only root can replace `path` or, for a folder, what is in it. A sticky folder that others may
// write (the temporary folder) still keeps root's entries root's.
bool onlyRootChanges(const fs::path& path, bool mustBeFolder) {
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link is refused instead of being judged by
    // its target.
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != 0 || S_ISLNK(st.st_mode)) {
        return false;
    }
    if (mustBeFolder && !S_ISDIR(st.st_mode)) {
        return false;
    }
    // A root-owned folder with mode 1777 passes and one with 0775 does not; for a regular file the
    // sticky bit changes nothing.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 ||
           (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX));
}

// Every folder from `folder` up to "/".
bool folderChainOnlyRootChanges(fs::path folder) {
    while (true) {
        if (!onlyRootChanges(folder, true)) {
            return false;
        }
        // parent_path() of "/" is "/" again, so the walk has to stop here.
        if (folder == folder.root_path()) {
            return true;
        }
        folder = folder.parent_path();
    }
}

// The record of whom the prompt serves in `root`, if root wrote it where only root can.
std::optional<ServedRecord> readServedRecord(const fs::path& root) {
    const fs::path path = root / fs::path(servedRecordPath).relative_path();
    if (!folderChainOnlyRootChanges(path.parent_path())) {
        return std::nullopt;
    }
    // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps the open from hanging
    // on a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    std::string text(4096, '\0');
    ssize_t size = -1;
    // Checks the opened descriptor, not the path, so the file examined is the very one that is
    // read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        size = ::read(fd, text.data(), text.size());
    }
    ::close(fd);
    // A full buffer may mean that more text follows, so a record of 4096 bytes or more is refused
    // rather than parsed in part.
    if (size < 0 || static_cast<std::size_t>(size) == text.size()) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(size));
    return parseServedRecord(text);
}

} // namespace

bool inNormalForm(std::string_view path) {
    if (path.size() < 2 || path.front() != '/') {
        return false;
    }
    // Takes one component per pass. For "/a/" the passes see "a" and then "", and the empty one is
    // refused.
    for (std::string_view rest = path.substr(1);;) {
        const auto slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        rest.remove_prefix(slash + 1);
    }
}

std::variant<AdmittedCall, std::string> admitInvocation(const std::string& argv0,
                                                        std::string_view toolMacPath) {
    // Equal sizes would mean an empty Mac root before the tool's path. For the tool path
    // "/usr/bin/x", "/srv/mac/usr/bin/x" leaves "/srv/mac".
    if (!inNormalForm(argv0) || !argv0.ends_with(toolMacPath) ||
        argv0.size() == toolMacPath.size()) {
        return "the set-uid test build must be started as <Mac root>" + std::string(toolMacPath) +
               ", an absolute path in normal form";
    }
    // From here on the caller's text is only the start of the resolved path.
    std::error_code rootError, invokedError, selfError;
    const fs::path root =
        fs::canonical(argv0.substr(0, argv0.size() - toolMacPath.size()), rootError);
    // relative_path() drops the leading "/"; joining an absolute path would discard root
    // altogether.
    const fs::path tool = root / fs::path(toolMacPath).relative_path();
    const fs::path program = fs::canonical(tool, invokedError);
    const fs::path self = fs::canonical("/proc/self/exe", selfError);
    // Both sides are resolved, so equality shows that the path from argv[0] leads to the running
    // executable.
    if (rootError || invokedError || selfError || program != self) {
        return "the set-uid test build must be started by a path that leads to it";
    }
    if (!folderChainOnlyRootChanges(tool.parent_path())) {
        return "the set-uid test build runs only from a Mac root that only root can change";
    }
    std::error_code ec;
    // A state folder need not exist yet; only an existing one is checked.
    if (fs::exists(root / ".standin", ec) && !onlyRootChanges(root / ".standin", true)) {
        return "the set-uid test build needs a state folder that only root can change";
    }
    const auto record = readServedRecord(root);
    // The root named in the record must match, so a record copied from another Mac root does not
    // count.
    if (!record || record->root != root.string()) {
        return "the set-uid test build serves only a Mac root that root laid out for it (" +
               (root / fs::path(servedRecordPath).relative_path()).string() + ")";
    }
    // Compares the real id, because in a set-uid process the effective one belongs to the file's
    // owner.
    if (record->user != ::getuid()) {
        return "the set-uid test build serves only the user it was laid out for";
    }
    return AdmittedCall{root, record->answer};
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
            // After a closing quote, the three characters \'' mean a literal quote and that the
            // word goes on: 'it'\''s' is read as "it", a quote and "s", giving it's.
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
        // Another word must follow the space, so a trailing space is refused at the top of the
        // loop.
        ++pos;
    }
}

std::optional<std::string> refusedCommand(const std::string& command, const std::string& program) {
    const auto words = singleQuotedWords(command);
    // front() is valid here, since a successful parse holds at least one word; an empty command
    // yields no list.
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
