// Work of one view model off the main thread: the jobs run on a worker of their own, one after
// another in submission order, and whatever a job hands back runs on the main thread, and only
// while the view model still exists. Every job is counted from its submission to its end, so
// the program's end can wait for those still running in one place.
//
//   scans_.run([inputs] { return scan(inputs); },
//              [this](Result result) { applyScanResult(std::move(result)); });
//
// A job holds what it uses by value and never touches its owner: it may run after the owner is
// gone. The steps it hands back may use the owner freely, on the main thread.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/models/JobsInFlight.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace bramlet {

// Runs `step` on the main thread later, unless `owner` has gone by then. Callable from any thread.
inline void postWhileAlive(MainThreadPoster& mainThread, const QPointer<QObject>& owner,
                           std::function<void()> step) {
    mainThread.post([owner, step = std::move(step)] {
        if (owner) {
            step();
        }
    });
}

class OwnedWorker {
public:
    using Step = std::function<void()>;
    // Hands a step to the main thread, to run there while the owner lives.
    using Reply = std::function<void(Step)>;

    // `name` and `priority` as WorkerFactory::makeWorker takes them. `jobs` is shared by every
    // worker of the owner whose end waits for them.
    OwnedWorker(QObject& owner, AppServices services, const std::string& name,
                WorkPriority priority,
                std::shared_ptr<JobsInFlight> jobs = std::make_shared<JobsInFlight>())
        : owner_(&owner), mainThread_(services.mainThread), jobs_(std::move(jobs)),
          worker_(services.workers.makeWorker(name, priority)) {}
    OwnedWorker(const OwnedWorker&) = delete;
    OwnedWorker& operator=(const OwnedWorker&) = delete;

    // `job(reply)` runs on the worker; each step it gives `reply` runs on the main thread.
    void submit(std::function<void(const Reply&)> job) {
        jobs_->started();
        worker_->submit(
            [job = std::move(job), owner = owner_, &mainThread = mainThread_, jobs = jobs_] {
                const Reply reply = [&](Step step) {
                    postWhileAlive(mainThread, owner, std::move(step));
                };
                job(reply);
                jobs->finished();
            });
    }

    // The usual shape: `work()` on the worker, then `apply(result)` on the main thread.
    template <typename Work, typename Apply> void run(Work work, Apply apply) {
        submit([work = std::move(work), apply = std::move(apply)](const Reply& reply) mutable {
            reply([apply = std::move(apply), result = work()]() mutable {
                apply(std::move(result));
            });
        });
    }

private:
    QPointer<QObject> owner_;
    MainThreadPoster& mainThread_;
    std::shared_ptr<JobsInFlight> jobs_;
    // Last, so it goes first: a real worker runs the jobs already submitted before it ends.
    std::unique_ptr<Worker> worker_;
};

} // namespace bramlet
