// Wall-clock timing for the benchmarks, on a steady clock.
#pragma once

#include <algorithm>
#include <chrono>

namespace bramlet::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fastest of `rounds` runs of the call, in seconds: the run the rest of the machine disturbed
// least.
template <typename Call> double bestSeconds(int rounds, Call&& call) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        call();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

} // namespace bramlet::bench
