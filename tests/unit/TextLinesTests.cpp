/*
 * Checks at byte level how text is cut into lines and how lines are trimmed, including line breaks
 * and spaces that take several UTF-8 bytes.
 */
#include "Vessik/base/TextLines.hpp"

#include <gtest/gtest.h>

namespace bramlet::test {
namespace {
using vessik::TextLines::nonEmptyLines;
using vessik::TextLines::trimmedHorizontalSpace;

TEST(TextLines, SplitsAtEveryLineBreakAndDropsEmptyLines) {
    EXPECT_EQ(nonEmptyLines("a\nb\r\nc\rd\ve\ff\xC2\x85g\xE2\x80\xA8h\xE2\x80\xA9i"),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
    EXPECT_EQ(nonEmptyLines("\n\r\n\nx\n\n"), std::vector<std::string>{"x"});
    EXPECT_EQ(nonEmptyLines(""), std::vector<std::string>{});
    EXPECT_EQ(nonEmptyLines(" \n"), std::vector<std::string>{" "}) << "spaces are not empty";
}

TEST(TextLines, TrimsHorizontalSpaceOnly) {
    EXPECT_EQ(trimmedHorizontalSpace(" \t\xC2\xA0x y\xE2\x80\x83\xE3\x80\x80"), "x y");
    // Vertical tab and form feed are line breaks for nonEmptyLines, not horizontal space.
    EXPECT_EQ(trimmedHorizontalSpace("\vx\f"), "\vx\f");
    EXPECT_EQ(trimmedHorizontalSpace(" \t "), "");
    // Trimming by single bytes would cut this letter in half.
    EXPECT_EQ(trimmedHorizontalSpace("\xC3\xA0"), "\xC3\xA0")
        << "not a space, though it ends in A0";
}

} // namespace
} // namespace bramlet::test
