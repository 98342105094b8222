// Workers whose jobs wait until the test runs them, on the test's own thread. Workers are found
// by the name the view model gave them ("scan", "install", ...). A worker destroyed with jobs
// still queued leaves them in place, so a test can see what was never run.
#pragma once

#include "app/models/Worker.hpp"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bramlet::test {

class ManualWorkers final : public WorkerFactory {
public:
    std::unique_ptr<Worker> makeWorker(const std::string& name, WorkPriority priority) override;

    // Runs the oldest job of the named worker; false when it has none.
    bool runNext(const std::string& name);
    // Runs the named worker's jobs until none is queued (jobs may submit more).
    std::size_t runAll(const std::string& name);
    std::size_t pending(const std::string& name) const;
    // How many workers of that name were made.
    std::size_t made(const std::string& name) const;
    // The priorities the workers of that name were made with, in order.
    std::vector<WorkPriority> priorities(const std::string& name) const;

private:
    struct Queue {
        std::deque<std::function<void()>> jobs;
        std::size_t made = 0;
        std::vector<WorkPriority> priorities;
    };
    std::map<std::string, std::shared_ptr<Queue>> queues_;
};

} // namespace bramlet::test
