// Byte counts from outside (estimates, sizes, free space) can be anything up to the largest
// 64-bit value; sums of them saturate instead of overflowing, so a huge estimate reads as
// "too big" and never wraps around to a small or negative number.
#pragma once

#include <cstdint>
#include <limits>

namespace vessik {

inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

} // namespace vessik
