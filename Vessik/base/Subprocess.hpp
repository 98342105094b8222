// The library's only way of starting an external program.
//
// `Subprocess.Output`'s byte fields `stdout` and `stderr` are `stdoutData` and `stderrData` here:
// the C library reserves the plain names as macros.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::Subprocess {

using Environment = std::map<std::string, std::string>;

struct Output {
    std::int32_t exitCode = 0; // exit status, or the signal number of a tool ended by a signal
    std::string stdoutData;    // bytes, not necessarily UTF-8
    std::string stderrData;

    std::string stdoutText() const; // lossy UTF-8 (U+FFFD for every ill-formed sequence)
    std::string stderrText() const;
};

// Runs the tool (argv[0] is its full path, no shell) with standard input at end of file, in a
// process group of its own, and collects both output streams whole.
// `environment` absent: the tool inherits this process's environment; present: it is the whole
// environment. A tool still running at `timeoutSeconds` gets SIGTERM, after 2 s SIGKILL (both to
// its group) and the run throws "<tool> timed out. Check the system before retrying.".
// A tool that cannot be started throws "Could not start <tool>: <platform description>".
// A non-zero exit is returned, not thrown.
Output run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
           double timeoutSeconds, const std::optional<Environment>& environment);

// Runs with defaultEnvironment(); returns standard output on exit status 0 and throws
// "<tool> failed (<status>) — <detail>" otherwise.
std::string runChecked(const std::filesystem::path& executable,
                       const std::vector<std::string>& arguments, double timeoutSeconds);

// PATH "/usr/bin:/bin:/usr/sbin:/sbin" and LC_ALL "C", nothing else.
const Environment& defaultEnvironment();

std::string decodeText(std::string_view bytes);

} // namespace vessik::Subprocess
