// Small helpers for the tests of the stand-in tools: starting one inside a Mac root, and laying
// out files with a given mode and owner.
#pragma once

#include "tests/support/CaseLabel.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ToolRun.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace bramlet::test {

// The uid and gid of the unprivileged user that tests act as.
inline constexpr unsigned nobodyId = 65534;

// Runs the stand-in at its macOS path inside the Mac root; "{root}" in an argument stands for
// the Mac root's path.
ToolRun runStandin(const MacRoot& mac, std::string_view macPath, std::vector<std::string> args,
                   const ToolRunOptions& options = {});

// `text` with every "{root}" replaced by the Mac root's path and every "{outside}" by the path of
// its OutsideFolder.
std::string withRoot(std::string text, const MacRoot& mac);

// A folder beside the Mac root, not inside it (mode 0755, owned by the test user), for tests of
// the boundary; removed with the object. Tests point only here, never at the host's own folders,
// so a stand-in that fails to refuse harms nothing.
class OutsideFolder {
public:
    explicit OutsideFolder(const MacRoot& mac);
    ~OutsideFolder();
    OutsideFolder(const OutsideFolder&) = delete;
    OutsideFolder& operator=(const OutsideFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A file (parents created) or folder with exactly this mode and owner.
void makeFile(const std::filesystem::path& path, mode_t mode, unsigned uid = nobodyId,
              unsigned gid = nobodyId, std::string_view content = "x");
void makeFolder(const std::filesystem::path& path, mode_t mode, unsigned uid = nobodyId,
                unsigned gid = nobodyId);
// Gives the folder and everything below it (links themselves, not their targets) to uid and
// the group of the same number.
void chownTree(const std::filesystem::path& top, unsigned uid = nobodyId);
// A symbolic link owned by uid/gid.
void makeLink(const std::filesystem::path& path, const std::filesystem::path& target,
              unsigned uid = nobodyId, unsigned gid = nobodyId);

// lstat of the path; throws when it fails.
struct stat statOf(const std::filesystem::path& path);
// The permission bits (07777) of a path, not following a link.
mode_t modeOf(const std::filesystem::path& path);

} // namespace bramlet::test
