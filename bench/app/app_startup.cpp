// The application's start to its first painted main window, against a bare QApplication that
// shows an empty QMainWindow, in one run: each round starts this program afresh once as each
// side, alternating, on Qt's offscreen platform, and times from the start of the process to the
// child's word that its window has painted. The best round of each side is compared; prints
// both and the ratio ours/peer (goal: at most 1.5).
//
//   bench_app_startup              the benchmark
//   bench_app_startup ours|peer    one start, as the benchmark runs it (reports on stdout)
#include "app/shell/BramletApp.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/ui/DesktopServices.hpp"
#include "bench/Timing.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bramlet::bench::Clock;
using bramlet::bench::secondsSince;
constexpr int rounds = 15;

// Reports once the window's first paint has been delivered, then ends the process at once: what
// follows the first paint is not part of the start.
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

// One start, as main.cpp makes it or as the bare peer.
int startOnce(bool ours, int argc, char** argv) {
    QApplication application(argc, argv);
    FirstPaint firstPaint;
    if (!ours) {
        QMainWindow window;
        window.installEventFilter(&firstPaint);
        window.show();
        return QApplication::exec();
    }
    QApplication::setApplicationName("Bramlet");
    QApplication::setQuitOnLastWindowClosed(false);
    bramlet::DesktopServices desktop;
    bramlet::BramletApp app(desktop.services(),
                            std::string(BRAMLET_APP_BUNDLE) + "/Contents/Info.plist",
                            [] { QCoreApplication::exit(0); });
    app.mainWindow().installEventFilter(&firstPaint);
    app.start();
    return QApplication::exec();
}

// Starts this program as one side and waits for its report; seconds from spawn to the report.
double timedStart(const char* self, const char* side) {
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
    std::string program = self, mode = side;
    char* arguments[] = {program.data(), mode.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, self, &actions, nullptr, arguments, environ) != 0) {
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
    if (argc == 2 && (std::strcmp(argv[1], "ours") == 0 || std::strcmp(argv[1], "peer") == 0)) {
        return startOnce(std::strcmp(argv[1], "ours") == 0, argc, argv);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Warm-up: the program and Qt's libraries in the page cache for both sides.
    const char* self = "/proc/self/exe";
    timedStart(self, "peer");
    timedStart(self, "ours");
    double ours = 1e300, peer = 1e300;
    for (int i = 0; i < rounds; ++i) {
        peer = std::min(peer, timedStart(self, "peer"));
        ours = std::min(ours, timedStart(self, "ours"));
    }
    std::printf("start to first painted main window (best of %d, offscreen): Bramlet %.1f ms, "
                "bare QApplication + empty QMainWindow %.1f ms, ratio %.3f (goal <= 1.5)\n",
                rounds, ours * 1e3, peer * 1e3, ours / peer);
    return 0;
}
