// The privileged side of a batch run, as the view model drives it. The program runs the real
// coordinator; tests hand in fakes.
#pragma once

#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/RunnerEvent.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace bramlet {

class BatchRunCoordinator {
public:
    using EventCallback = std::function<void(const vessik::RunnerEvent&)>;
    virtual ~BatchRunCoordinator() = default;
    // Blocks until the run has ended; calls `onEvent` on background threads, one event at a
    // time and in order, and returns only after the last call. Throws when the run fails.
    virtual std::int32_t runBatch(const std::vector<vessik::InstallPlan>& plans,
                                  std::int64_t timeoutSeconds, const EventCallback& onEvent) = 0;
    // Callable from the main thread while runBatch blocks another; never blocks, never fails.
    virtual void requestStop() = 0;
};

} // namespace bramlet
