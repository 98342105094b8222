// Subprocess.run of /bin/true against a bare posix_spawn + waitpid loop, both in this process,
// in turn: rounds of 100 runs each. Prints the medians and ours / peer (goal: at most 1.5).
#include "Vessik/base/Subprocess.hpp"

#include "bench/Timing.hpp"

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

using namespace bramlet::bench;

namespace {

constexpr int runsPerRound = 100;

} // namespace

int main() {
    char path[] = "/bin/true";
    char* argv[] = {path, nullptr};
    bool failed = false;
    const auto runs = interleave(
        rounds,
        [&] {
            const auto start = Clock::now();
            for (int i = 0; i < runsPerRound; ++i) {
                failed =
                    failed || vessik::Subprocess::run(path, {}, 10, std::nullopt).exitCode != 0;
            }
            return secondsSince(start);
        },
        [&] {
            const auto start = Clock::now();
            for (int i = 0; i < runsPerRound; ++i) {
                pid_t pid = 0;
                if (::posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) {
                    failed = true;
                    continue;
                }
                int status = 0;
                ::waitpid(pid, &status, 0);
            }
            return secondsSince(start);
        });
    if (failed) {
        return 1;
    }
    std::printf("Subprocess.run of /bin/true, %d rounds of %d in turn (peer: bare posix_spawn and "
                "waitpid)\n",
                rounds, runsPerRound);
    printRatio("wall", Pairs{runs.first, runs.second}, "s", "<= 1.5");
    return 0;
}
