// Timing for the benchmarks: wall clock on a steady clock, whole child processes measured by the
// kernel's own accounting (wait4), and comparisons run in turn (ours, peer, ours, peer, ...) so
// that a drift of the machine's speed touches both sides alike. Every ratio is ours / peer: below
// 1 means ours is faster or smaller. Each figure is the median of its rounds, printed beside the
// machine's one-minute load, since a loaded machine slows the two sides unevenly.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bramlet::bench {

using Clock = std::chrono::steady_clock;

// Rounds of each side behind every figure: fewer leave a median that one stray run can move.
inline constexpr int rounds = 5;

// The one-minute load average of the machine, or -1 where it cannot be read.
inline double oneMinuteLoad() {
    double load = -1;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = -1;
        }
        std::fclose(file);
    }
    return load;
}

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// CPU seconds (user and system) this process has used so far, all its threads together.
inline double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One finished child process.
struct ProcessRun {
    double wallSeconds = 0;
    double cpuSeconds = 0; // user and system
    double peakMiB = 0;    // its largest resident set
    int exitCode = -1;
};

// Runs argv[0], which must be an absolute path (a lookup through PATH may start a version
// manager's shim first), with standard input from /dev/null and standard output to `output`.
// It is started by /usr/bin/time, whose report of the peak memory is the only one here that
// is the child's own: a child spawned straight from this process would inherit this process's
// high-water mark of memory, which the fixtures built here make large.
inline ProcessRun runProcess(const std::vector<std::string>& argv,
                             const char* output = "/dev/null") {
    char report[] = "/tmp/bramlet-bench-time-XXXXXX";
    const int reportFd = ::mkstemp(report);
    if (reportFd >= 0) {
        ::close(reportFd);
    }
    std::vector<std::string> command = {"/usr/bin/time", "-f", "%M", "-o", report};
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& arg : command) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProcessRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        return run;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wallSeconds = secondsSince(start);
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* file = std::fopen(report, "r")) {
        // The last line: a failed command makes time write a line before it.
        long kibibytes = 0;
        char line[256];
        while (std::fgets(line, sizeof line, file)) {
            std::sscanf(line, "%ld", &kibibytes);
        }
        std::fclose(file);
        run.peakMiB = static_cast<double>(kibibytes) / 1024;
    }
    ::unlink(report);
    return run;
}

// This benchmark's own executable, to run one of its parts as a whole process.
inline std::string selfPath() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// One figure of both sides, round by round.
struct Pairs {
    std::vector<double> ours;
    std::vector<double> peer;
};

// Runs each side once to warm up, then `rounds` times in turn, ours first; returns the results
// of the counted runs of each side.
template <typename Ours, typename Peer> auto interleave(int rounds, Ours&& ours, Peer&& peer) {
    ours();
    peer();
    std::vector<decltype(ours())> oursRuns;
    std::vector<decltype(peer())> peerRuns;
    for (int i = 0; i < rounds; ++i) {
        oursRuns.push_back(ours());
        peerRuns.push_back(peer());
    }
    return std::make_pair(oursRuns, peerRuns);
}

// "<what>: ours <median>, peer <median> <unit>, ours/peer <median of the round ratios>
// (min-max), goal <goal>, load <one-minute load>".
inline void printRatio(const char* what, const Pairs& pairs, const char* unit, const char* goal) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < pairs.ours.size() && i < pairs.peer.size(); ++i) {
        ratios.push_back(pairs.peer[i] > 0 ? pairs.ours[i] / pairs.peer[i] : 0);
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  %-44s ours %9.3f, peer %9.3f %-4s ours/peer %6.3f (%.3f-%.3f)  goal %s  load "
                "%.2f\n",
                what, median(pairs.ours), median(pairs.peer), unit, median(ratios),
                ratios.empty() ? 0 : *low, ratios.empty() ? 0 : *high, goal, oneMinuteLoad());
}

// The figure `pick` of each run of both sides.
template <typename Run, typename Pick>
Pairs figures(const std::pair<std::vector<Run>, std::vector<Run>>& runs, Pick&& pick) {
    Pairs pairs;
    for (const Run& run : runs.first) {
        pairs.ours.push_back(pick(run));
    }
    for (const Run& run : runs.second) {
        pairs.peer.push_back(pick(run));
    }
    return pairs;
}

} // namespace bramlet::bench
