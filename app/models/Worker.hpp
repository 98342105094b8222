// Background work on owned threads, never a global pool: tool runs can block for minutes, and a
// pool would wait for them at exit. A worker runs its jobs one after another, in submission
// order, so a job submitted after another starts only when that one has ended.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace bramlet {

// How the system weighs a worker's jobs against other work: a scan the user started and waits
// for goes ahead; checks the user may leave running give way; anything else is left as it is.
enum class WorkPriority { standard, userInitiated, utility };

class Worker {
public:
    virtual ~Worker() = default;
    virtual void submit(std::function<void()> job) = 0;
};

class WorkerFactory {
public:
    virtual ~WorkerFactory() = default;
    // `name` says what the worker is for ("scan", "install", "signatures"); tests use it to find
    // the worker whose jobs they step.
    virtual std::unique_ptr<Worker> makeWorker(const std::string& name, WorkPriority priority) = 0;
};

} // namespace bramlet
