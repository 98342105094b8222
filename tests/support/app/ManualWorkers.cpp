/*
 * Keeps one job list per worker name and hands out workers that append to it instead of starting
 * threads. Workers made under one name share that list, so runNext() takes their jobs in
 * submission order, whichever worker got them. Nothing here locks, so submitting and running
 * belong on one thread.
 */
#include "tests/support/app/ManualWorkers.hpp"

namespace bramlet::test {
namespace {

class QueuedWorker final : public Worker {
public:
    explicit QueuedWorker(std::shared_ptr<std::deque<std::function<void()>>> jobs)
        : jobs_(std::move(jobs)) {}
    void submit(std::function<void()> job) override { jobs_->push_back(std::move(job)); }

private:
    std::shared_ptr<std::deque<std::function<void()>>> jobs_;
};

} // namespace

std::unique_ptr<Worker> ManualWorkers::makeWorker(const std::string& name, WorkPriority priority) {
    // An unseen name gets a null pointer inserted here, filled just below. A second worker of the
    // same name reuses the queue, so its count and priorities add up.
    auto& queue = queues_[name];
    if (!queue) {
        queue = std::make_shared<Queue>();
    }
    ++queue->made;
    queue->priorities.push_back(priority);
    // The worker shares the queue's job list; an aliasing pointer keeps the whole queue alive.
    return std::make_unique<QueuedWorker>(
        std::shared_ptr<std::deque<std::function<void()>>>(queue, &queue->jobs));
}

bool ManualWorkers::runNext(const std::string& name) {
    const auto found = queues_.find(name);
    if (found == queues_.end() || found->second->jobs.empty()) {
        return false;
    }
    // Taken out of the list before it runs, since a job may submit to the same list.
    auto job = std::move(found->second->jobs.front());
    found->second->jobs.pop_front();
    job();
    return true;
}

std::size_t ManualWorkers::runAll(const std::string& name) {
    std::size_t ran = 0;
    while (runNext(name)) {
        ++ran;
    }
    return ran;
}

std::size_t ManualWorkers::pending(const std::string& name) const {
    const auto found = queues_.find(name);
    return found == queues_.end() ? 0 : found->second->jobs.size();
}

std::size_t ManualWorkers::made(const std::string& name) const {
    const auto found = queues_.find(name);
    return found == queues_.end() ? 0 : found->second->made;
}

std::vector<WorkPriority> ManualWorkers::priorities(const std::string& name) const {
    const auto found = queues_.find(name);
    return found == queues_.end() ? std::vector<WorkPriority>{} : found->second->priorities;
}

} // namespace bramlet::test
