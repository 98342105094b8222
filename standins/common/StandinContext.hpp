// What every stand-in tool shares: where its Mac root is, its call log and its fault settings.
//
// A stand-in is started with only PATH and LC_ALL in its environment, so it learns its Mac root
// from its own invocation path: argv[0] is "<root><macOS path of the tool>". State, the call log
// and fault settings live in "<root>/.standin/".
//
// Fault settings are a JSON object in "<root>/.standin/<tool>.faults.json". Keys every tool
// honours (applyCommonFaults):
//   "delayMs": integer       sleep before doing anything
//   "ignoreSigterm": bool    ignore SIGTERM for the whole run
//   "exitCode": integer      exit with this code without doing the work
//   "stderr": text           written to stderr before such an exit
//   "stdout": text           written to stdout before such an exit
//   "failCall": integer      only the Nth call (1-based, counted per tool) takes the exit above
// Tools add keys of their own, documented beside their main().
#pragma once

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
    std::filesystem::path stateDir() const { return root_ / ".standin"; }
    // A macOS absolute path inside this Mac root.
    std::filesystem::path macPath(std::string_view absolutePath) const;
    const std::vector<std::string>& args() const { return args_; } // without argv[0]
    const std::string& toolName() const { return tool_; }
    const nlohmann::json& faults() const { return faults_; }
    // 1-based number of this call among this tool's calls (from the call log).
    int callNumber() const { return callNumber_; }

    // Applies delay, SIGTERM and exit-code faults; returns only when the tool should do its work.
    void applyCommonFaults() const;

private:
    std::filesystem::path root_;
    std::string tool_;
    std::vector<std::string> args_;
    nlohmann::json faults_ = nlohmann::json::object();
    int callNumber_ = 0;
};

// Writes "<tool>: <message>" to stderr and exits with the status.
[[noreturn]] void fail(const Context& context, int status, std::string_view message);

// True when `path` (lexically normalised) lies inside `root` or is root itself.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& root);

// Reads a whole file; std::nullopt when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

} // namespace standin
