// The batch screen on the offscreen platform, with a 300-plan preview on screen and a run in
// progress:
//  - one runner event ("planStarted", then "planSucceeded", for every plan in turn) applied to
//    the view model, its coalesced rebuilds run and the window repainted, against the peer: the
//    same window repainted without an event, the floor any change pays;
//  - the live log drawer taking 100,000 lines as runner log events, 100 per event-loop turn,
//    each turn's rebuilds run and the window repainted, against the peer: a bare plain-text
//    view of the same size appending the same lines and repainting.
// Rounds are interleaved (ours, peer, ours, peer); figures are medians and maxima in
// milliseconds (goal: ours <= 16 ms per event, no log turn above 16 ms). Ratios are ours/peer.
#include "app/batch/BatchInstallerView.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "bench/Timing.hpp"

#include "tests/support/app/FakePreviewBuilder.hpp"
#include "tests/support/ui/BatchScreenWindow.hpp"

#include <QApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bramlet;
using bench::Clock;
using bench::median;
using bench::millisecondsSince;
using vessik::RunnerEvent;

constexpr int planCount = 300;
constexpr int logLineCount = 100000;
constexpr int linesPerTurn = 100;

double maximum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

vessik::BatchPreview preview() {
    vessik::BatchPreview result;
    result.inputURLs = {"/Users/me/Downloads/Installers"};
    for (int i = 0; i < planCount; ++i) {
        const std::string name = "Bench Plug " + std::to_string(i);
        vessik::InstallPlan plan;
        plan.id = vessik::Uuid::random();
        plan.label = name + ".pkg";
        plan.signer = "Developer ID Installer: Bench Audio (BENCH12345)";
        plan.bundles = {
            {.path = "/Library/Audio/Plug-Ins/VST3/" + name + ".vst3",
             .format = vessik::PlugInFormat::vst3,
             .targetVersion = "2.0",
             .exists = true,
             .currentVersion = "1.0",
             .selected = true},
            {.path = "/Library/Audio/Plug-Ins/Components/" + name + ".component",
             .format = vessik::PlugInFormat::au,
             .targetVersion = "2.0",
             .selected = std::nullopt},
        };
        result.plans.push_back(std::move(plan));
    }
    result.estimatedInstallBytes = 1 << 30;
    result.freeDiskBytes = std::int64_t{100} << 30;
    return result;
}

// The screen with the preview scanned and a run started; events are handed in by hand.
struct Screen : test::BatchScreenWindow {
    Screen() : BatchScreenWindow(QSize(1100, 800)) {
        previews->willAnswer(test::FakePreviewBuilder::returning(preview()));
        model->addInputs({QUrl::fromLocalFile("/Users/me/Downloads/Installers")}, false);
        fakes.workers.runAll("scan");
        fakes.mainThread.runAll();
        // The preview's rows are made and laid out in the first turns; that is the scan's cost,
        // timed apart from the events.
        const auto start = Clock::now();
        for (int turn = 0; turn < 4; ++turn) {
            settle();
        }
        firstShown = millisecondsSince(start);
        model->startInstall();
        for (int turn = 0; turn < 4; ++turn) {
            settle();
        }
    }

    void settle() {
        QApplication::processEvents();
        view->flushRebuilds();
        window->repaint();
    }

    double firstShown = 0; // milliseconds
};

struct Figures {
    std::vector<double> ours;
    std::vector<double> peer;
};

double percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() * 99 / 100];
}

std::vector<double> previewShown; // milliseconds, one per screen made

void eventRound(Figures& figures) {
    Screen screen;
    previewShown.push_back(screen.firstShown);
    if (!screen.model->isInstalling()) {
        std::fprintf(stderr, "the run did not start\n");
        std::exit(1);
    }
    const auto plans = screen.model->preview()->plans;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        for (const bool success : {false, true}) {
            RunnerEvent event{.kind = success ? RunnerEvent::Kind::planSucceeded
                                              : RunnerEvent::Kind::planStarted,
                              .planID = plans[i].id,
                              .index = static_cast<std::int64_t>(i + 1),
                              .message = "[" + std::to_string(i + 1) + "/300] " + plans[i].label};
            if (success) {
                event.verifiedCount = 1;
            }
            auto start = Clock::now();
            screen.model->handleRunnerEvent(event);
            screen.settle();
            figures.ours.push_back(millisecondsSince(start));

            start = Clock::now();
            screen.settle();
            figures.peer.push_back(millisecondsSince(start));
        }
    }
}

void logRound(Figures& figures) {
    Screen screen;
    QWidget bareWindow;
    auto* layout = new QVBoxLayout(&bareWindow);
    auto* bare = new QPlainTextEdit(&bareWindow);
    bare->setReadOnly(true);
    layout->addWidget(bare);
    bareWindow.resize(1100, 190);
    bareWindow.show();

    for (int turn = 0; turn < logLineCount / linesPerTurn; ++turn) {
        std::vector<std::string> lines;
        for (int i = 0; i < linesPerTurn; ++i) {
            lines.push_back("    installer: PHASE:Copying files… line " +
                            std::to_string(turn * linesPerTurn + i));
        }
        auto start = Clock::now();
        for (const auto& line : lines) {
            screen.model->handleRunnerEvent({.kind = RunnerEvent::Kind::log, .message = line});
        }
        screen.settle();
        figures.ours.push_back(millisecondsSince(start));

        start = Clock::now();
        QStringList added;
        for (const auto& line : lines) {
            added << QString::fromStdString(line);
        }
        bare->appendPlainText(added.join(u'\n'));
        QApplication::processEvents();
        bareWindow.repaint();
        figures.peer.push_back(millisecondsSince(start));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Figures events;
    Figures log;
    for (int round = 0; round < bench::rounds; ++round) {
        eventRound(events);
        logRound(log);
    }
    const auto print = [](const char* what, const Figures& figures, const char* goal) {
        const double ours = median(figures.ours);
        const double peer = median(figures.peer);
        std::printf("%s\n  ours median %6.2f ms, 99th %6.2f ms, max %6.2f ms | peer median %6.2f "
                    "ms, 99th %6.2f ms, max %6.2f ms | ratio of medians %5.2f%s  load %.2f\n",
                    what, ours, percentile99(figures.ours), maximum(figures.ours), peer,
                    percentile99(figures.peer), maximum(figures.peer), peer > 0 ? ours / peer : 0.0,
                    goal, bench::oneMinuteLoad());
    };
    print("one runner event + repaint, 300 plans", events, "  (goal: ours <= 16 ms)");
    print("100 log lines per turn to 100,000 + repaint", log, "  (goal: no turn above 16 ms)");
    std::printf("300-plan preview made and laid out when the scan ends: median %.0f ms (no peer)\n",
                median(previewShown));
    return 0;
}
