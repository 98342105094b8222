/*
 * Runs a tool through vessik::Subprocess, putting setpriv and time in front of it when the options
 * ask for them, and collects exit status, output and peak memory. Each wrapper takes over as the
 * program and pushes the previous command into its arguments, so the one added last runs
 * outermost.
 */
#include "tests/support/ToolRun.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace bramlet::test {

namespace {

// The tool under `wrapper`, which starts it by the path it is given, so argv[0] stays the full
// path.
void wrap(std::filesystem::path& program, std::vector<std::string>& arguments,
          const std::filesystem::path& wrapper, std::vector<std::string> wrapperArguments) {
    // The old program path must be saved before `program` is overwritten. Tool "/t" with argument
    // "a" becomes the wrapper with its own arguments, then "/t", then "a".
    wrapperArguments.push_back(program.string());
    wrapperArguments.insert(wrapperArguments.end(), arguments.begin(), arguments.end());
    program = wrapper;
    arguments = std::move(wrapperArguments);
}

} // namespace

ToolRun runTool(const std::filesystem::path& executable, const std::vector<std::string>& args,
                const ToolRunOptions& options) {
    auto environment = vessik::Subprocess::defaultEnvironment();
    environment.insert(options.extraEnvironment.begin(), options.extraEnvironment.end());
    std::filesystem::path program = executable;
    std::vector<std::string> arguments = args;
    if (options.asNobody || options.asUser) {
        // A set asUser wins over asNobody; 65534 applies when only asNobody is set.
        const std::string id = std::to_string(options.asUser.value_or(65534));
        // The prefix completes the option names: "--re" gives --reuid and --regid, "--e" gives
        // --euid and --egid.
        const std::string prefix = options.onlyEffective ? "--e" : "--re";
        wrap(program, arguments, "/usr/bin/setpriv",
             {prefix + "uid=" + id, prefix + "gid=" + id, "--clear-groups"});
    }
    std::string report;
    if (options.measurePeakMemory) {
        report = (std::filesystem::temp_directory_path() / "bramlet-peak-XXXXXX").string();
        // mkstemp replaces the X's in place, so `report` then holds the real name. The descriptor
        // is not needed, as time opens the file by path.
        const int fd = ::mkstemp(report.data());
        if (fd >= 0) {
            ::close(fd);
        }
        // Wrapped after setpriv, so time itself keeps the caller's identity and can write the
        // report while the tool runs as another user.
        wrap(program, arguments, "/usr/bin/time", {"-f", "%M", "-o", report});
    }
    const auto output =
        vessik::Subprocess::run(program, arguments, options.timeoutSeconds, environment);
    ToolRun run{output.exitCode, output.stdoutData, output.stderrData};
    if (options.measurePeakMemory) {
        // The last line: time writes one before it when the tool fails.
        std::ifstream in(report);
        // Each line overwrites the value before it, and an empty report leaves peakKiB at -1.
        for (std::string line; std::getline(in, line);) {
            run.peakKiB = std::atol(line.c_str());
        }
        std::remove(report.c_str());
    }
    return run;
}

} // namespace bramlet::test
