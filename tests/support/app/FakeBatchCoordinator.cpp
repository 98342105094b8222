/*
 * Records the run, plays the scripted events from a separate thread, waits for that thread, and
 * then throws or returns. The script is not used up, so another run repeats it.
 */
#include "tests/support/app/FakeBatchCoordinator.hpp"

#include "Vessik/base/PluginProblem.hpp"

#include <thread>

namespace bramlet::test {

std::int32_t FakeBatchCoordinator::runBatch(const std::vector<vessik::InstallPlan>& plans,
                                            std::int64_t timeoutSeconds,
                                            const EventCallback& onEvent) {
    {
        std::lock_guard guard(lock_);
        runs_.push_back({plans, timeoutSeconds});
    }
    std::thread sender([&] {
        for (const auto& event : events) {
            onEvent(event);
        }
    });
    // Waiting here keeps the references captured by the thread valid and puts every event before
    // the outcome.
    sender.join();
    if (failure) {
        throw vessik::PluginProblem(*failure);
    }
    return status;
}

std::vector<FakeBatchCoordinator::Run> FakeBatchCoordinator::runs() const {
    std::lock_guard guard(lock_);
    return runs_;
}

} // namespace bramlet::test
