/*
 * Checks that a published property announces a real change before storing it, and that workers
 * keep their rules on order, thread, priority and ownership. The threaded tests read their results
 * only after the worker's scope has closed, so the worker's end is what makes the reads valid. The
 * owned-worker test instead steps fake worker and main-thread queues by hand, which lets it look
 * at the state between a job and the delivery of its result.
 */
#include "app/models/Observable.hpp"
#include "app/models/OwnedWorker.hpp"
#include "app/models/ThreadWorker.hpp"

#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/FakeServices.hpp"
#include "tests/support/app/PublishedForTests.hpp"

#include <QThread>

#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace bramlet {
namespace {

class Sample : public Observable {
public:
    Published<int, Sample> count{*this, "count", 0};
    Published<std::vector<std::string>, Sample> lines{*this, "lines"};
};

TEST(Published, AnnouncesOnceBeforeEachRealChange) {
    Sample sample;
    std::vector<std::string> seen;
    // The listener writes the count whichever property is announced, so "lines=2" means that the
    // lines were about to change while the count was 2.
    QObject::connect(&sample, &Observable::willChange, [&](const PublishedProperty* property) {
        seen.push_back(std::string(property->name()) + "=" + std::to_string(sample.count()));
    });

    // Setting 0 over 0 announces nothing. Setting 2 announces while the count still reads 0,
    // giving "count=0", and the repeated 2 is silent. An update whose callback leaves the lines as
    // they were also returns false.
    EXPECT_FALSE(PublishedForTests::set(sample.count, 0));
    EXPECT_TRUE(PublishedForTests::set(sample.count, 2));
    EXPECT_FALSE(PublishedForTests::set(sample.count, 2));
    EXPECT_TRUE(PublishedForTests::update(sample.lines, [](auto& lines) { lines.push_back("a"); }));
    EXPECT_FALSE(PublishedForTests::update(sample.lines, [](auto&) {}));

    // The announcement comes while the old value is still in place.
    EXPECT_EQ(seen, (std::vector<std::string>{"count=0", "lines=2"}));
    EXPECT_EQ(sample.lines(), std::vector<std::string>{"a"});
}

TEST(ThreadWorker, RunsJobsInOrderOffTheCallerAndFinishesThemBeforeItEnds) {
    std::mutex lock;
    std::vector<int> order;
    std::thread::id jobThread;
    {
        // The worker sits in an inner block because its jobs hold references to the variables
        // outside it: they must have finished before those are read below.
        ThreadWorker worker;
        for (int i = 0; i < 50; ++i) {
            // The index is captured by copy, since the loop moves on before a queued job may run.
            worker.submit([&, i] {
                std::lock_guard guard(lock);
                jobThread = std::this_thread::get_id();
                order.push_back(i);
            });
        }
    }
    // A fatal assertion, because the loop below indexes up to 49 and would read past the end of a
    // shorter vector.
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_NE(jobThread, std::this_thread::get_id());
}

// The priority a job of a new worker runs at; the worker has ended when this returns.
template <typename... Arguments>
std::optional<QThread::Priority> priorityOfAJob(Arguments... arguments) {
    // Stays empty if the job never runs, and an empty optional equals no priority, so the
    // parameterised test would then fail.
    std::optional<QThread::Priority> seen;
    {
        ThreadWorker worker(arguments...);
        worker.submit([&] { seen = QThread::currentThread()->priority(); });
    }
    return seen;
}

// The priority is the thread's own, taken before its first job.
struct PriorityCase {
    std::string label;
    WorkPriority priority;
    QThread::Priority expected;
};
void PrintTo(const PriorityCase& c, std::ostream* os) {
    *os << c.label;
}

class ThreadWorkerPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(ThreadWorkerPriority, RunsItsJobsAtItsPriority) {
    EXPECT_EQ(priorityOfAJob(GetParam().priority), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadWorkerPriority,
    ::testing::Values(PriorityCase{"UserInitiated", WorkPriority::userInitiated,
                                   QThread::HighPriority},
                      PriorityCase{"Utility", WorkPriority::utility, QThread::LowPriority}),
    test::CaseLabel());

TEST(ThreadWorker, RunsItsJobsAtTheStandardPriorityUnlessToldOtherwise) {
    const auto standard = priorityOfAJob();
    EXPECT_NE(standard, QThread::HighPriority);
    EXPECT_NE(standard, QThread::LowPriority);
}

TEST(OwnedWorker, CountsEachJobToItsEndAndAppliesItsResultOnlyWhileTheOwnerLives) {
    test::FakeServices fakes;
    auto jobs = std::make_shared<JobsInFlight>();
    auto owner = std::make_unique<QObject>();
    OwnedWorker worker(*owner, fakes.services(), "work", WorkPriority::standard, jobs);
    std::vector<int> applied;
    for (int value : {1, 2}) {
        worker.run([value] { return value; }, [&](int result) { applied.push_back(result); });
    }
    // A zero timeout asks for the state at once: both jobs are still queued here.
    EXPECT_FALSE(jobs->waitUntilIdle(std::chrono::milliseconds(0)));

    // Running the job only produces the result 1. It reaches the vector when the main-thread queue
    // runs, so the two steps are checked apart.
    ASSERT_TRUE(fakes.workers.runNext("work"));
    EXPECT_TRUE(applied.empty()) << "applied off the main thread";
    fakes.mainThread.runAll();
    EXPECT_EQ(applied, std::vector<int>{1});

    // The owner goes while the second job is still queued. That job runs and is counted as
    // finished even before the main-thread queue is emptied, but its result 2 is not applied.
    owner.reset();
    ASSERT_TRUE(fakes.workers.runNext("work"));
    EXPECT_TRUE(jobs->waitUntilIdle(std::chrono::milliseconds(0)));
    fakes.mainThread.runAll();
    EXPECT_EQ(applied, std::vector<int>{1}) << "applied after its owner was gone";
}

} // namespace
} // namespace bramlet
