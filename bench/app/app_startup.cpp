// The application's start to its first painted main window, against a separately built bare
// program (peer/bare_window.cpp: a QApplication that shows an empty QMainWindow, linked only to
// Qt's widgets), in one run: each round starts this program afresh as ours and the bare program
// once, alternating, on Qt's offscreen platform, and times from the start of the process to the
// child's word that its window has painted. The median of each side's rounds is compared; prints
// both, the ratio ours/peer (goal: at most 1.5) and the one-minute load.
//
//   bench_app_startup              the benchmark
//   bench_app_startup ours         one start of ours, as the benchmark runs it (reports on stdout)
#include "app/shell/BramletApp.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/ui/DesktopServices.hpp"
#include "app/ui/TextStyle.hpp"
#include "bench/Timing.hpp"
#include "bench/app/FirstPaint.hpp"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using bramlet::bench::Clock;
using bramlet::bench::median;
using bramlet::bench::secondsSince;
constexpr int rounds = 15;

// One start, as main.cpp makes it.
int startOnce(int argc, char** argv) {
    QApplication application(argc, argv);
    bramlet::bench::FirstPaint firstPaint;
    QApplication::setApplicationName("Bramlet");
    bramlet::TextStyles::useBodyAsApplicationFont();
    QApplication::setQuitOnLastWindowClosed(false);
    bramlet::DesktopServices desktop;
    bramlet::BramletApp app(desktop.services(),
                            std::string(BRAMLET_APP_BUNDLE) + "/Contents/Info.plist",
                            [] { QCoreApplication::exit(0); });
    app.mainWindow().installEventFilter(&firstPaint);
    app.start();
    return QApplication::exec();
}

// Starts `program` with the one argument `side` and waits for its report; seconds from spawn to
// the report.
double timedStart(const char* program, const char* side) {
    int out[2];
    if (::pipe(out) != 0) {
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Qt's notes about the offscreen platform are not part of the figures.
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = program, mode = side;
    char* arguments[] = {path.data(), mode.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, &actions, nullptr, arguments, environ) != 0) {
        std::exit(1);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char word[16] = {};
    const ssize_t got = ::read(out[0], word, sizeof word - 1);
    const double seconds = secondsSince(start);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got <= 0 || std::strncmp(word, "painted", 7) != 0) {
        std::fprintf(stderr, "bench_app_startup: the %s start did not paint\n", side);
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "ours") == 0) {
        return startOnce(argc, argv);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Warm-up: the program and Qt's libraries in the page cache for both sides.
    const char* self = "/proc/self/exe";
    const char* bare = BRAMLET_BARE_WINDOW;
    timedStart(bare, "peer");
    timedStart(self, "ours");
    std::vector<double> oursRuns, peerRuns;
    for (int i = 0; i < rounds; ++i) {
        peerRuns.push_back(timedStart(bare, "peer"));
        oursRuns.push_back(timedStart(self, "ours"));
    }
    const double ours = median(oursRuns), peer = median(peerRuns);
    std::printf("start to first painted main window (median of %d, offscreen): Bramlet %.1f ms, "
                "separately built bare QApplication + empty QMainWindow %.1f ms, ratio %.3f (goal "
                "<= 1.5)  load "
                "%.2f\n",
                rounds, ours * 1e3, peer * 1e3, ours / peer, bramlet::bench::oneMinuteLoad());
    return 0;
}
