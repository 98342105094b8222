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
    // With asNobody, only the effective uid and gid become 65534 and the real ones stay, as a
    // set-uid program starts.
    bool onlyEffective = false;
    bool measurePeakMemory = false; // under /usr/bin/time, which reports the tool's own peak
    double timeoutSeconds = 60;
};

struct ToolRun {
    int status = -1; // the exit status
    std::string out;
    std::string err;
    long peakKiB = -1; // with measurePeakMemory: the tool's peak resident memory
};

ToolRun runTool(const std::filesystem::path& executable, const std::vector<std::string>& args,
                const ToolRunOptions& options = {});

} // namespace bramlet::test
