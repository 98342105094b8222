// A coordinator that plays a scripted run: its events come from a thread of its own, one at a
// time and in order, as the real coordinator's do, and the run ends with the scripted status or
// failure only after the last of them.
#pragma once

#include "app/models/batch/BatchRunCoordinator.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bramlet::test {

class FakeBatchCoordinator final : public BatchRunCoordinator {
public:
    std::int32_t runBatch(const std::vector<vessik::InstallPlan>& plans,
                          std::int64_t timeoutSeconds, const EventCallback& onEvent) override;
    void requestStop() override { ++stopRequests; }

    // The script of the next run.
    std::vector<vessik::RunnerEvent> events;
    std::int32_t status = 0;
    std::optional<std::string> failure; // thrown as a PluginProblem instead of the status

    // What the runs were given.
    struct Run {
        std::vector<vessik::InstallPlan> plans;
        std::int64_t timeoutSeconds = 0;
    };
    std::vector<Run> runs() const;
    std::atomic<int> stopRequests{0};

private:
    mutable std::mutex lock_;
    std::vector<Run> runs_;
};

} // namespace bramlet::test
