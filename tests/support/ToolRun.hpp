// Starts a tool as the code under test starts it (argv[0] its full path, only PATH and LC_ALL in
// its environment), optionally as the unprivileged test user, through the library's Subprocess.
#pragma once

#include "Vessik/base/Subprocess.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bramlet::test {

struct ToolRunOptions {
    vessik::Subprocess::Environment extraEnvironment; // added to PATH and LC_ALL
    bool asNobody = false; // run under setpriv as uid/gid 65534 without supplementary groups
    std::optional<unsigned> asUser; // the same as this uid and gid instead (a second user)
    double timeoutSeconds = 60;
};

struct ToolRun {
    int status = -1; // the exit status
    std::string out;
    std::string err;
};

ToolRun runTool(const std::filesystem::path& executable, const std::vector<std::string>& args,
                const ToolRunOptions& options = {});

} // namespace bramlet::test
