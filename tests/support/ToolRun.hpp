// Starts a tool as the code under test starts it (argv[0] its full path, only PATH and LC_ALL in
// its environment) and collects its exit status and both output streams.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bramlet::test {

struct ToolRunOptions {
    std::vector<std::string> extraEnvironment; // "NAME=value" entries added to PATH and LC_ALL
    bool asNobody = false; // run under setpriv as uid/gid 65534 without supplementary groups
};

struct ToolRun {
    int status = -1; // the exit status, or 128 plus the signal that ended the tool
    std::string out;
    std::string err;
};

ToolRun runTool(const std::filesystem::path& executable, const std::vector<std::string>& args,
                const ToolRunOptions& options = {});

} // namespace bramlet::test
