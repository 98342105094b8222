// Counts background jobs from their submission to their end, so the main thread can wait,
// bounded, for the ones still running when the program quits. Shared with the jobs themselves
// (hold it in a std::shared_ptr), which may outlive their owner.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace bramlet {

class JobsInFlight {
public:
    void started() {
        std::lock_guard guard(lock_);
        ++count_;
    }
    void finished() {
        {
            std::lock_guard guard(lock_);
            --count_;
        }
        idle_.notify_all();
    }
    // Whether every job has ended within `limit`.
    bool waitUntilIdle(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return idle_.wait_for(guard, limit, [this] { return count_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable idle_;
    std::size_t count_ = 0;
};

} // namespace bramlet
