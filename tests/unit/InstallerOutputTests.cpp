/*
 * Checks how installer output is cut into lines, how much of it is echoed and which wording counts
 * as a request to restart.
 */
#include "runner/InstallerOutput.hpp"

#include <gtest/gtest.h>

namespace kestrane {
namespace {

TEST(InstallerOutput, SplitsAtEveryLineBreakAndDropsEmptyLines) {
    // The letters after the wide breaks are g, h and i because a hex digit there would become part
    // of the escape.
    const std::string text = "a\nb\rc\r\nd\ve\ff\xC2\x85g\xE2\x80\xA8h\xE2\x80\xA9i\n\n\r\r\nj";
    EXPECT_EQ(outputLines(text),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
    // A lone lead byte of a wide break is no break.
    EXPECT_EQ(outputLines("x\xC2y"), (std::vector<std::string>{"x\xC2y"}));
}

TEST(InstallerOutput, EchoesTheLastFortyLines) {
    std::string text;
    for (int line = 1; line <= 100; ++line) {
        text += "line " + std::to_string(line) + "\n\n";
    }
    // Empty lines are dropped before counting, so forty lines reach back to 61, not 81.
    const auto echoed = linesToEcho(text);
    ASSERT_EQ(echoed.size(), 40u);
    EXPECT_EQ(echoed.front(), "line 61");
    EXPECT_EQ(echoed.back(), "line 100");
    EXPECT_EQ(linesToEcho("one\ntwo").size(), 2u);
}

// Case is ignored and no boundary is needed afterwards, so "restarting" matches.
TEST(InstallerOutput, RestartNeedsAWordBoundaryBefore) {
    EXPECT_TRUE(requestsRestart("installer: The install requires restarting now."));
    EXPECT_TRUE(requestsRestart("RESTART"));
    EXPECT_TRUE(requestsRestart("please-restart"));
    EXPECT_FALSE(requestsRestart("prerestart"));
    EXPECT_FALSE(requestsRestart("restar t"));
}

} // namespace
} // namespace kestrane
