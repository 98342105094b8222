// The last step of both privileged runs: the runner's command line goes to the platform's script
// runner ("/usr/bin/osascript"), which raises the administrator prompt and, once approved, runs
// it as root. While it runs the event file is read every 0.2 s, and once more after the exit;
// each new event goes to the observer on the launch thread, in file order. Then the script
// runner's status and error output become the result.
#pragma once

#include "Vessik/model/RunnerEvent.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bramlet::PrivilegedLaunch {

using EventObserver = std::function<void(const vessik::RunnerEvent&)>;

struct Request {
    std::vector<std::string> words; // the runner's command line, its path first
    std::string prompt;             // shown in the administrator prompt
    std::filesystem::path eventFile;
};

// The nine arguments that make the script runner run `commandText` behind the prompt.
std::vector<std::string> scriptArguments(const std::string& commandText, const std::string& prompt);

// Runs the launch on a thread of its own and waits for it: the script runner's status (0 exactly
// when the runner's command exited with 0), or a PluginProblem when the prompt could not be
// raised, was dismissed or approval failed while the runner wrote no event.
std::int32_t run(const Request& request, const EventObserver& observer);

// The result rules once the script runner has exited: the status when it is 0 or when the runner
// wrote any event bytes; otherwise a PluginProblem from the trimmed error output.
std::int32_t resultOf(std::int32_t status, std::uint64_t eventBytesRead,
                      std::string_view errorOutput);

} // namespace bramlet::PrivilegedLaunch
