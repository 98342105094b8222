// A main thread that tests step by hand: posts from any thread are queued, and the test runs
// them on its own thread when it chooses, so every interleaving is reproducible without sleeps.
#pragma once

#include "app/models/MainThreadPoster.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace bramlet::test {

class ManualMainQueue final : public MainThreadPoster {
public:
    void post(std::function<void()> step) override;

    // Runs the oldest step; false when none is queued.
    bool runOne();
    // Runs steps until none is queued (steps may post more); returns how many ran.
    std::size_t runAll();
    std::size_t pending() const;
    // Waits until at least `count` steps are queued, for posts from real background threads;
    // false when `limit` passed first.
    bool waitForPending(std::size_t count,
                        std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    mutable std::mutex lock_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> steps_;
};

} // namespace bramlet::test
