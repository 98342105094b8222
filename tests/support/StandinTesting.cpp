#include "tests/support/StandinTesting.hpp"

#include <stdexcept>
#include <unistd.h>

namespace bramlet::test {
namespace fs = std::filesystem;

namespace {

// With the root at /tmp/mac this is /tmp/mac-outside: a sibling that begins with the root's own
// text, so a bare prefix comparison would count it as inside.
fs::path outsidePath(const MacRoot& mac) {
    return mac.root().string() + "-outside";
}

void replaceAll(std::string& text, const std::string& token, const std::string& value) {
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
        text.replace(at, token.size(), value);
        // Skipping past the inserted value keeps the loop from running for ever when the value
        // itself contains the token.
        at += value.size();
    }
}

} // namespace

std::string withRoot(std::string text, const MacRoot& mac) {
    replaceAll(text, "{root}", mac.root().string());
    replaceAll(text, "{outside}", outsidePath(mac).string());
    return text;
}

OutsideFolder::OutsideFolder(const MacRoot& mac) : path_(outsidePath(mac)) {
    makeFolder(path_, 0755);
}

OutsideFolder::~OutsideFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ToolRun runStandin(const MacRoot& mac, std::string_view macPath, std::vector<std::string> args,
                   const ToolRunOptions& options) {
    for (auto& arg : args) {
        arg = withRoot(arg, mac);
    }
    return runTool(mac.path(macPath), args, options);
}

void makeFile(const fs::path& path, mode_t mode, unsigned uid, unsigned gid,
              std::string_view content) {
    writeFile(path, content);
    // The mode is set after the owner because chown can clear the set-uid and set-gid bits.
    if (::chown(path.c_str(), uid, gid) != 0 || ::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot set up " + path.string());
    }
}

void makeFolder(const fs::path& path, mode_t mode, unsigned uid, unsigned gid) {
    fs::create_directories(path);
    if (::chown(path.c_str(), uid, gid) != 0 || ::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot set up " + path.string());
    }
}

void chownTree(const fs::path& top, unsigned uid) {
    if (::lchown(top.c_str(), uid, uid) != 0) {
        throw std::runtime_error("cannot chown " + top.string());
    }
    // The iterator does not enter linked folders, so nothing behind a link changes owner.
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        if (::lchown(entry.path().c_str(), uid, uid) != 0) {
            throw std::runtime_error("cannot chown " + entry.path().string());
        }
    }
}

void makeLink(const fs::path& path, const fs::path& target, unsigned uid, unsigned gid) {
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
    if (::lchown(path.c_str(), uid, gid) != 0) {
        throw std::runtime_error("cannot set up " + path.string());
    }
}

struct stat statOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        throw std::runtime_error("cannot examine " + path.string());
    }
    return st;
}

mode_t modeOf(const fs::path& path) {
    // The mask drops the file type: 0100644 becomes 0644.
    return statOf(path).st_mode & 07777;
}

} // namespace bramlet::test
