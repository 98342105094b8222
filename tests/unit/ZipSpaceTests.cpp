/*
 * Pins the exact boundary of the disk space check: free bytes must reach the expanded size plus 2
 * GiB, and one byte less is refused. Each case goes through spaceProblem, where nullopt means the
 * check raised nothing and text is the message it raised.
 */
#include "Vessik/archive/ZipArchive.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

namespace ArchiveScanner = vessik::ArchiveScanner;
constexpr std::int64_t headroom = 2147483648;
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

std::optional<std::string> spaceProblem(std::int64_t expanded, std::int64_t free) {
    return bramlet::test::problemIfAny([&] { ArchiveScanner::requireSpaceForZip(expanded, free); });
}

TEST(ZipSpace, DemandsTheExpandedSizePlusTwoGibibytes) {
    const std::int64_t gib = 1073741824;
    EXPECT_EQ(spaceProblem(gib, gib + headroom), std::nullopt);
    // One byte short of 3 GiB still rounds to 3.0 in the message.
    EXPECT_EQ(spaceProblem(gib, gib + headroom - 1),
              "Not enough disk space. The ZIP expands to 1.0 GB and 3.0 GB is free.");
    EXPECT_EQ(spaceProblem(0, headroom), std::nullopt);
    // Here the sum is exactly the largest int64 value, so it still fits.
    EXPECT_EQ(spaceProblem(largest - headroom, largest), std::nullopt);
    // Adding the headroom would leave the signed range: never fits, even with everything free.
    EXPECT_EQ(spaceProblem(largest - headroom + 1, largest),
              "Not enough disk space. The ZIP expands to 8589934590.0 GB and 8589934592.0 GB is "
              "free.");
}

} // namespace
