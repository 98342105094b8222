// What every stand-in tool shares: where its Mac root is, its call log and its fault settings.
//
// A stand-in is started with only PATH and LC_ALL in its environment, so it learns its Mac root
// from its own invocation path: argv[0] is "<root><macOS path of the tool>". Its state, the call
// log and fault settings live in its effective user's state folder (StateFolder.hpp).
//
// Each call appends its argv to "calls.log" (one JSON array per line, the tool's name first) and
// one byte to "<tool>.calls", whose length is then its number among the tool's calls: a call
// costs the same whatever the log already holds.
//
// Fault settings are a JSON object in "<tool>.faults.json", obeyed only when the tool runs as
// its real user (a set-uid start obeys none). Keys every tool honours (applyCommonFaults):
//   "delayMs": integer       sleep before doing anything
//   "ignoreSigterm": bool    ignore SIGTERM for the whole run
//   "exitCode": integer      exit with this code without doing the work
//   "stderr": text           written to stderr before such an exit
//   "stdout": text           written to stdout before such an exit
//   "failCall": integer      only the Nth call (1-based, counted per tool) takes the exit above
//   "holdCall": integer      the Nth call makes "<tool>.held", then waits (before any delay or
//                            exit above) until "<tool>.release" appears in the state folder;
//                            when none does within "holdTimeoutMs" (default 120000) it fails
//                            with status 70
// Tools add keys of their own, documented beside their main().
#pragma once

#include "common/StateFolder.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class Context {
public:
    // toolMacPath is the tool's absolute macOS path, e.g. "/usr/sbin/installer".
    // Exits with status 70 and a message when argv[0] does not end in that path.
    Context(int argc, char** argv, std::string_view toolMacPath);

    const std::filesystem::path& macRoot() const { return root_; }
    const StateFolder& state() const { return state_; }
    // A macOS absolute path inside this Mac root.
    std::filesystem::path macPath(std::string_view absolutePath) const;
    const std::vector<std::string>& args() const { return args_; } // without argv[0]
    const std::string& toolName() const { return tool_; }
    const nlohmann::json& faults() const { return faults_; }
    // 1-based number of this call among this tool's calls; 0 when it cannot be counted.
    long callNumber() const { return callNumber_; }

    // Applies SIGTERM, hold, delay and exit-code faults; returns only when the tool should do
    // its work.
    void applyCommonFaults() const;

private:
    void holdUntilReleased() const;

    std::filesystem::path root_;
    StateFolder state_;
    std::string tool_;
    std::vector<std::string> args_;
    nlohmann::json faults_ = nlohmann::json::object();
    long callNumber_ = 0;
};

// Writes "<tool>: <message>" to stderr and exits with the status.
[[noreturn]] void fail(const Context& context, int status, std::string_view message);

// True when `path` (lexically normalised) lies inside `root` or is root itself.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& root);

// Reads a whole file; std::nullopt when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

} // namespace standin
