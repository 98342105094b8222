// Subprocess.run of /bin/true 500 times against a bare posix_spawn + waitpid loop, in one run.
// Prints both times and their ratio (goal: at most 1.5).
#include "Vessik/base/Subprocess.hpp"

#include "bench/Timing.hpp"

#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using bramlet::bench::Clock;
using bramlet::bench::secondsSince;
constexpr int runs = 500;

} // namespace

int main() {
    char path[] = "/bin/true";
    char* argv[] = {path, nullptr};
    // Warm-up for both sides.
    for (int i = 0; i < 20; ++i) {
        vessik::Subprocess::run(path, {}, 10, std::nullopt);
    }

    auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        pid_t pid = 0;
        if (::posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) {
            return 1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    const double bare = secondsSince(start);

    start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        if (vessik::Subprocess::run(path, {}, 10, std::nullopt).exitCode != 0) {
            return 1;
        }
    }
    const double ours = secondsSince(start);

    std::printf("Subprocess.run /bin/true x%d: %.3f s, bare spawn and wait: %.3f s, ratio %.3f "
                "(goal <= 1.5)\n",
                runs, ours, bare, ours / bare);
    return 0;
}
