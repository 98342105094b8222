#include "app/models/ThreadWorker.hpp"

#include <QThread>

#if defined(__APPLE__)
#include <pthread/qos.h>
#endif

namespace bramlet {

namespace {

// Called on the worker's thread before its first job.
void takePriority(WorkPriority priority) {
#if defined(__APPLE__)
    // Not yet built on a Mac. The quality-of-service class orders the thread's disk and timer
    // work as well as its processor time, which a thread priority does not.
    switch (priority) {
    case WorkPriority::standard:
        return;
    case WorkPriority::userInitiated:
        pthread_set_qos_class_self_np(QOS_CLASS_USER_INITIATED, 0);
        return;
    case WorkPriority::utility:
        pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
        return;
    }
#else
    switch (priority) {
    case WorkPriority::standard:
        return;
    case WorkPriority::userInitiated:
        QThread::currentThread()->setPriority(QThread::HighPriority);
        return;
    case WorkPriority::utility:
        QThread::currentThread()->setPriority(QThread::LowPriority);
        return;
    }
#endif
}

} // namespace

ThreadWorker::ThreadWorker(WorkPriority priority) : thread_([this, priority] { run(priority); }) {}

ThreadWorker::~ThreadWorker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ThreadWorker::submit(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ThreadWorker::run(WorkPriority priority) {
    takePriority(priority);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

std::unique_ptr<Worker> ThreadWorkerFactory::makeWorker(const std::string&, WorkPriority priority) {
    return std::make_unique<ThreadWorker>(priority);
}

} // namespace bramlet
