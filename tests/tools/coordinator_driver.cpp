// Drives the application's coordinator as the application does, for end-to-end tests that run it
// as the unprivileged user:
//   coordinator_driver batch <application bundle> <manifest.json> [--stop-on <text>]
//   coordinator_driver uninstall <application bundle> <uninstall.json>
// The plans or targets come from a manifest file in the protocol's own form. Every event is
// printed as a line {"afterMs":…,"event":<event line>} the moment it arrives, and the end as
// {"status":…} or {"error":…}. With --stop-on the main thread asks for a stop as soon as an
// event whose message contains the text has arrived, as the batch screen's stop button would.
#include "app/coordinator/PrivilegedBatchCoordinator.hpp"

#include "Vessik/protocol/RunnerProtocol.hpp"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void print(const nlohmann::json& line) {
    std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: coordinator_driver batch|uninstall <bundle> <manifest> "
                     "[--stop-on <text>]\n";
        return 64;
    }
    const std::string mode = argv[1];
    bramlet::PrivilegedBatchCoordinator coordinator{std::filesystem::path(argv[2])};
    const std::string manifest = readAll(argv[3]);
    std::optional<std::string> stopOn;
    if (argc == 6 && std::string(argv[4]) == "--stop-on") {
        stopOn = argv[5];
    }

    const auto start = Clock::now();
    std::mutex lock;
    std::condition_variable changed;
    bool stopWanted = false;
    bool finished = false;
    auto onEvent = [&](const vessik::RunnerEvent& event) {
        const auto afterMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        std::string line = vessik::RunnerProtocol::eventLine(event);
        line.pop_back();
        print({{"afterMs", afterMs}, {"event", nlohmann::json::parse(line)}});
        if (stopOn && event.message && event.message->find(*stopOn) != std::string::npos) {
            std::lock_guard guard(lock);
            stopWanted = true;
            changed.notify_all();
        }
    };

    nlohmann::json result;
    std::thread run([&] {
        try {
            if (mode == "batch") {
                const auto plans = vessik::RunnerProtocol::decodeRunnerManifest(manifest).plans;
                result["status"] = coordinator.runBatch(plans, 1800, onEvent);
            } else {
                const auto targets =
                    vessik::RunnerProtocol::decodeUninstallManifest(manifest).targets;
                result["message"] = coordinator.runUninstall(targets);
            }
        } catch (const std::exception& error) {
            result["error"] = error.what();
        }
        std::lock_guard guard(lock);
        finished = true;
        changed.notify_all();
    });
    {
        // The main thread: a stop request, once, while the run goes on.
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return finished || stopWanted; });
        if (stopWanted && !finished) {
            guard.unlock();
            coordinator.requestStop();
        }
    }
    run.join();
    print(result);
    return 0;
}
