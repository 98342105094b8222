// The batch view model on a real event loop: the main thread's longest stall (the longest time
// between two turns of the event loop, when neither input nor a repaint can be handled) while
// a 100-package preview streams its log and result into the view model, and while a run
// streams 10,000 runner events and its end. The peer is a bare receiver of the same posted
// stream that only stores what arrives, so the ratio is the view model's own cost. Rounds are
// interleaved; the figures are the medians of five rounds (goal: ours <= 16 ms). The main
// thread's total time in the run's steps is printed beside it, ours against the peer's.
#include "app/models/QtMainThreadPoster.hpp"
#include "app/models/SystemClock.hpp"
#include "app/models/ThreadWorker.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "bench/Timing.hpp"

#include "tests/support/app/FakeBatchCoordinator.hpp"
#include "tests/support/app/FakeServices.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace bramlet;
using bench::Clock;
using bench::median;
using bench::millisecondsSince;
using vessik::RunnerEvent;

constexpr int packageCount = 100;
constexpr int linesPerPackage = 15;
constexpr int eventCount = 10000;

// The program's poster, adding up the time the main thread spends in the posted steps.
class TimingPoster final : public MainThreadPoster {
public:
    void post(std::function<void()> step) override {
        inner_.post([this, step = std::move(step)] {
            const auto start = Clock::now();
            step();
            busy += millisecondsSince(start);
        });
    }
    double busy = 0; // milliseconds; touched on the main thread only

private:
    QtMainThreadPoster inner_;
};

// Runs the event loop until `done` holds and returns the longest time, in milliseconds, between
// two turns of it.
double longestStallWhile(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(0);
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (done()) {
            loop.quit();
        }
    });
    turn.start();
    loop.exec();
    return longest;
}

vessik::InstallPlan plan(int i) {
    const std::string name = "Bench Plug " + std::to_string(i);
    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.label = name;
    plan.sourceItemName = name + ".pkg";
    plan.packagePath = "/Users/me/Downloads/" + name + ".pkg";
    for (const auto format : {vessik::PlugInFormat::vst3, vessik::PlugInFormat::au}) {
        const std::string folder = format == vessik::PlugInFormat::au
                                       ? "/Library/Audio/Plug-Ins/Components/"
                                       : "/Library/Audio/Plug-Ins/VST3/";
        plan.bundles.push_back(
            {.path = folder + name + std::string(vessik::bundleExtension(format)),
             .format = format,
             .targetVersion = "1.0",
             .componentID = "com.bench.p" + std::to_string(i)});
    }
    // Every tenth plan leaves a finding, which the end checks against the disk.
    if (i % 10 == 0) {
        plan.findings.push_back({.kind = vessik::Finding::Kind::review,
                                 .packageLabel = name,
                                 .format = vessik::PlugInFormat::vst3,
                                 .path = plan.bundles.front().path,
                                 .targetVersion = "1.0",
                                 .reason = "the installer may not install it",
                                 .step = "Inspect manually."});
    }
    return plan;
}

struct Workload {
    vessik::BatchPreview preview;
    std::vector<std::string> scanLog;
    std::vector<RunnerEvent> events;
};

Workload makeWorkload() {
    Workload work;
    for (int i = 0; i < packageCount; ++i) {
        work.preview.plans.push_back(plan(i));
        for (int line = 0; line < linesPerPackage; ++line) {
            work.scanLog.push_back("  Bench Plug " + std::to_string(i) +
                                   ".vst3   new \u2192 1.0 (" + std::to_string(line) + ")");
        }
    }
    // Per plan: started, log lines and heartbeats, succeeded; then the final event.
    const int perPlan = (eventCount - 1) / packageCount;
    std::vector<vessik::Uuid> ids;
    for (int i = 0; i < packageCount; ++i) {
        const auto& p = work.preview.plans[i];
        ids.push_back(p.id);
        RunnerEvent started{.kind = RunnerEvent::Kind::planStarted, .planID = p.id};
        started.index = i + 1;
        started.message = "[" + std::to_string(i + 1) + "/100] " + p.label;
        work.events.push_back(started);
        for (int k = 0; k < perPlan - 2; ++k) {
            RunnerEvent line{.kind =
                                 k % 5 == 4 ? RunnerEvent::Kind::heartbeat : RunnerEvent::Kind::log,
                             .planID = p.id};
            line.message = "    installer: step " + std::to_string(k) + " of " + p.label;
            work.events.push_back(line);
        }
        RunnerEvent succeeded{.kind = RunnerEvent::Kind::planSucceeded, .planID = p.id};
        succeeded.verifiedCount = 2;
        succeeded.unconfirmedFindings = std::vector<vessik::Finding>{};
        work.events.push_back(succeeded);
    }
    while (static_cast<int>(work.events.size()) < eventCount - 1) {
        RunnerEvent line{.kind = RunnerEvent::Kind::log};
        line.message = "padding";
        work.events.push_back(line);
    }
    RunnerEvent end{.kind = RunnerEvent::Kind::batchCompleted};
    end.exitCode = 0;
    end.completedPlanIDs = ids;
    end.message = "Done.";
    work.events.push_back(end);
    return work;
}

struct Stalls {
    double preview = 0;
    double run = 0;
    double runBusy = 0; // main-thread time in the run's steps
};

Stalls viewModelRound(const Workload& work, const AppServices& services, TimingPoster& poster) {
    auto coordinator = std::make_shared<test::FakeBatchCoordinator>();
    coordinator->events = work.events;
    const PreviewBuilder builder = [&work](const auto&, const auto&, const auto&, auto&,
                                           const auto& log) {
        for (const auto& line : work.scanLog) {
            log(line);
        }
        return work.preview;
    };
    BatchInstallerViewModel model(services, {builder, coordinator});
    Stalls stalls;
    model.addInputs({QUrl::fromLocalFile("/Users/me/Downloads")}, false);
    stalls.preview = longestStallWhile([&] { return !model.isScanning(); });
    if (!model.canInstall()) {
        std::fprintf(stderr, "the preview cannot be installed\n");
        std::exit(1);
    }
    const double busyBefore = poster.busy;
    model.startInstall();
    stalls.run = longestStallWhile([&] { return !model.isInstalling(); });
    stalls.runBusy = poster.busy - busyBefore;
    if (!model.postInstallSummary() || model.postInstallSummary()->completedCount != packageCount) {
        std::fprintf(stderr, "the run did not complete\n");
        std::exit(1);
    }
    return stalls;
}

// The peer: the same stream posted from a thread to a receiver that stores each item.
class BareReceiver : public QObject {
public:
    std::vector<std::string> lines;
    std::shared_ptr<const vessik::BatchPreview> preview;
    bool ended = false;
};

Stalls peerRound(const Workload& work, TimingPoster& mainThread) {
    Stalls stalls;
    for (const bool run : {false, true}) {
        const double busyBefore = mainThread.busy;
        BareReceiver receiver;
        const QPointer<BareReceiver> guard(&receiver);
        std::thread sender([&] {
            if (!run) {
                for (const auto& line : work.scanLog) {
                    mainThread.post([guard, line] {
                        if (guard) {
                            guard->lines.push_back(line);
                        }
                    });
                }
                auto result = std::make_shared<const vessik::BatchPreview>(work.preview);
                mainThread.post([guard, result] {
                    if (guard) {
                        guard->preview = result;
                        guard->ended = true;
                    }
                });
                return;
            }
            for (const auto& event : work.events) {
                mainThread.post([guard, event] {
                    if (guard && event.message) {
                        guard->lines.push_back(*event.message);
                    }
                });
            }
            mainThread.post([guard] {
                if (guard) {
                    guard->ended = true;
                }
            });
        });
        const double stall = longestStallWhile([&] { return receiver.ended; });
        sender.join();
        (run ? stalls.run : stalls.preview) = stall;
        if (run) {
            stalls.runBusy = mainThread.busy - busyBefore;
        }
    }
    return stalls;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TimingPoster mainThread;
    ThreadWorkerFactory workers;
    SystemClock clock;
    test::FakeAlerts alerts;
    test::FakePanels panels;
    test::FakeClipboard clipboard;
    test::FakeWorkspace workspace;
    const AppServices services{mainThread, workers, clock, alerts, panels, clipboard, workspace};
    const Workload work = makeWorkload();

    std::vector<double> oursPreview, oursRun, peerPreview, peerRun, oursBusy, peerBusy;
    for (int round = 0; round < bench::rounds; ++round) {
        const Stalls ours = viewModelRound(work, services, mainThread);
        const Stalls peer = peerRound(work, mainThread);
        oursPreview.push_back(ours.preview);
        oursRun.push_back(ours.run);
        peerPreview.push_back(peer.preview);
        peerRun.push_back(peer.run);
        oursBusy.push_back(ours.runBusy);
        peerBusy.push_back(peer.runBusy);
    }
    const auto print = [](const char* what, const std::vector<double>& ours,
                          const std::vector<double>& peer, const char* goal) {
        const double a = median(ours);
        const double b = median(peer);
        std::printf("%-46s ours %7.2f ms  peer %7.2f ms  ratio %5.2f%s  load %.2f\n", what, a, b,
                    b > 0 ? a / b : 0.0, goal, bench::oneMinuteLoad());
    };
    print("longest stall, 100-package preview streaming", oursPreview, peerPreview,
          "  (goal: ours <= 16 ms)");
    print("longest stall, 10,000 runner events", oursRun, peerRun, "  (goal: ours <= 16 ms)");
    print("main-thread time, 10,000 runner events", oursBusy, peerBusy, "");
    return 0;
}
