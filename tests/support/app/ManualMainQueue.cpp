/*
 * A mutex guards the steps, kept in posting order; whichever thread calls runOne() or runAll()
 * executes them. The condition variable serves only waitForPending(), which watches the queue's
 * length and runs nothing.
 */
#include "tests/support/app/ManualMainQueue.hpp"

namespace bramlet::test {

void ManualMainQueue::post(std::function<void()> step) {
    {
        std::lock_guard guard(lock_);
        steps_.push_back(std::move(step));
    }
    posted_.notify_all();
}

bool ManualMainQueue::runOne() {
    std::function<void()> step;
    {
        std::lock_guard guard(lock_);
        if (steps_.empty()) {
            return false;
        }
        step = std::move(steps_.front());
        steps_.pop_front();
    }
    // Called with the lock released, because a step may itself post and the mutex is not
    // recursive.
    step();
    return true;
}

std::size_t ManualMainQueue::runAll() {
    std::size_t ran = 0;
    while (runOne()) {
        ++ran;
    }
    return ran;
}

std::size_t ManualMainQueue::pending() const {
    std::lock_guard guard(lock_);
    return steps_.size();
}

bool ManualMainQueue::waitForPending(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    return posted_.wait_for(guard, limit, [&] { return steps_.size() >= count; });
}

} // namespace bramlet::test
