#include "app/coordinator/PrivilegedLaunch.hpp"

#include "app/coordinator/ShellQuoting.hpp"

#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/protocol/EventFile.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace bramlet::PrivilegedLaunch {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(200);
// The prompt waits for the user and the runner for its installers: the script runner is never
// ended by a time-out of ours.
constexpr double noTimeout = 1e9;

constexpr std::string_view launchErrorPrefix = "Could not start osascript: ";

std::string launchFailure(std::string_view description) {
    return "Could not prompt for administrator approval: " + std::string(description);
}

// The script runner on a thread of its own, so the launch thread can follow the event file while
// it runs. Subprocess reads its output and error pipes all along, so a chatty child never blocks
// on a full pipe.
class ScriptRun {
public:
    explicit ScriptRun(std::vector<std::string> arguments)
        : thread_([this, arguments = std::move(arguments)] {
              std::optional<vessik::Subprocess::Output> output;
              std::exception_ptr error;
              try {
                  output = vessik::Subprocess::run(vessik::Platform::macPath("/usr/bin/osascript"),
                                                   arguments, noTimeout, std::nullopt);
              } catch (...) {
                  error = std::current_exception();
              }
              std::lock_guard guard(lock_);
              output_ = std::move(output);
              error_ = error;
              finished_ = true;
              changed_.notify_all();
          }) {}
    ~ScriptRun() { thread_.join(); }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Waits up to `interval`; true once the script runner has exited (or never started).
    bool waitFor(std::chrono::milliseconds interval) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, interval, [this] { return finished_; });
    }

    // After waitFor returned true: the output, or the launch's own error rethrown.
    vessik::Subprocess::Output takeOutput() {
        std::lock_guard guard(lock_);
        if (error_) {
            std::rethrow_exception(error_);
        }
        return std::move(*output_);
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool finished_ = false;
    std::optional<vessik::Subprocess::Output> output_;
    std::exception_ptr error_;
    std::thread thread_; // last: started once the fields above exist
};

void deliver(vessik::EventFile::Reader& reader, const EventObserver& observer) {
    for (const vessik::RunnerEvent& event : reader.readNewEvents()) {
        observer(event);
    }
}

std::int32_t runPrivileged(const Request& request, const EventObserver& observer) {
    ScriptRun script(scriptArguments(ShellQuoting::commandText(request.words), request.prompt));
    vessik::EventFile::Reader reader(request.eventFile);
    // The first read happens at once; after the exit the file is read one last time.
    for (bool exited = false; !exited;) {
        exited = script.waitFor(std::chrono::milliseconds(0));
        deliver(reader, observer);
        if (!exited) {
            script.waitFor(pollInterval);
        }
    }
    vessik::Subprocess::Output output;
    try {
        output = script.takeOutput();
    } catch (const vessik::PluginProblem& problem) {
        const std::string_view message = problem.message();
        if (message.starts_with(launchErrorPrefix)) {
            throw vessik::PluginProblem(launchFailure(message.substr(launchErrorPrefix.size())));
        }
        throw;
    }
    return resultOf(output.exitCode, reader.offset(), output.stderrData);
}

} // namespace

std::vector<std::string> scriptArguments(const std::string& commandText,
                                         const std::string& prompt) {
    return {"-e",
            "on run argv",
            "-e",
            "do shell script (item 1 of argv) with administrator privileges with prompt (item 2 "
            "of argv)",
            "-e",
            "end run",
            "--",
            commandText,
            prompt};
}

std::int32_t resultOf(std::int32_t status, std::uint64_t eventBytesRead,
                      std::string_view errorOutput) {
    if (status == 0 || eventBytesRead > 0) {
        return status;
    }
    const std::string error =
        vessik::Text::trimmedWhitespace(vessik::Text::decodeLossy(errorOutput));
    if (error.find("-128") != std::string::npos ||
        vessik::Text::lowercased(error).find("user canceled") != std::string::npos) {
        throw vessik::PluginProblem(
            "Administrator prompt canceled. Nothing in /Library was changed.");
    }
    if (error.empty()) {
        throw vessik::PluginProblem("Administrator approval failed.");
    }
    throw vessik::PluginProblem(error);
}

std::int32_t run(const Request& request, const EventObserver& observer) {
    std::optional<std::int32_t> status;
    std::exception_ptr error;
    std::thread launch([&] {
        try {
            status = runPrivileged(request, observer);
        } catch (...) {
            error = std::current_exception();
        }
    });
    launch.join();
    if (error) {
        std::rethrow_exception(error);
    }
    return *status;
}

} // namespace bramlet::PrivilegedLaunch
