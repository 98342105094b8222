// A worker on one owned thread, which takes the worker's priority: Qt's thread priority, on a
// Mac the quality-of-service class. Destroying it runs the jobs already submitted, then joins: a
// job that closes an archive session or removes a run folder is never dropped at exit.
#pragma once

#include "app/models/Worker.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace bramlet {

class ThreadWorker final : public Worker {
public:
    explicit ThreadWorker(WorkPriority priority = WorkPriority::standard);
    ~ThreadWorker() override;
    void submit(std::function<void()> job) override;

private:
    void run(WorkPriority priority);

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

class ThreadWorkerFactory final : public WorkerFactory {
public:
    std::unique_ptr<Worker> makeWorker(const std::string& name, WorkPriority priority) override;
};

} // namespace bramlet
