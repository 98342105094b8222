/*
 * Pins the text rules for batch log lines, how a line reaches both the stored log and its
 * callback, and how inputs with the same file name are told apart. appendLog cleans a line, stores
 * it in the BatchLog and hands the cleaned text on, so the order and content of both lists must
 * agree.
 */
#include "Vessik/batch/BatchEngine.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vessik;

TEST(BatchLog, SanitizeKeepsReadableTextAndMasksControls) {
    struct Row {
        std::string in;
        std::string out;
    };
    // A masked character costs one question mark even when it has several code points: the joined
    // emoji has three and becomes one mark. A carriage return is dropped before a line feed but
    // masked when alone. A line feed past the first position gains six spaces, so a tool's own
    // indent of three ends up as nine.
    const Row rows[] = {
        {"", ""},
        {"tab\there", "tab\there"},
        // A line feed is the paragraph mark only where the code puts it, first in the line;
        // any other one is a tool's line break, kept and indented deeper than a line of ours.
        {"\nSuite.pkg", "\nSuite.pkg"},
        {"\n\nSummary", "\n\n      Summary"},
        {"pkgutil failed (1) — Package \"/a/b.pkg\":\n   Status: no signature",
         "pkgutil failed (1) — Package \"/a/b.pkg\":\n         Status: no signature"},
        {"  Check a.pkg — tool said\n  Check b.pkg — fine\n\nSummary",
         "  Check a.pkg — tool said\n        Check b.pkg — fine\n      \n      Summary"},
        {"crlf\r\nend", "crlf\n      end"}, // a tool's line break too
        {"trailing\n", "trailing\n      "},
        {"carriage\rreturn", "carriage?return"},
        {"escape\n\x1b[2Jline", "escape\n      ?[2Jline"},
        {"soft\u00ADhyphen", "soft?hyphen"},
        {"family \U0001F468\u200D\U0001F469 joined", "family ? joined"},
        {"bell\x07 and escape\x1b[2J", "bell? and escape?[2J"},
        {"Café ünïcödé 🎹", "Café ünïcödé 🎹"},
        {"right-to-left \u202Eevil", "right-to-left ?evil"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BatchEngine::sanitizeLogText(row.in), row.out) << row.in;
    }
}

TEST(BatchLog, AppendStoresThenCallsBackOnceInOrder) {
    std::vector<std::string> delivered;
    // The callback holds a reference to the vector, which is therefore declared first and outlives
    // the log.
    BatchEngine::BatchLog log([&](const std::string& line) { delivered.push_back(line); });
    BatchEngine::appendLog("first\r", log);
    log.sink()("second");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"first?", "second"}));
    EXPECT_EQ(delivered, log.lines());
}

TEST(DisplayNames, SameNamesGetTheirFolder) {
    // Names are compared without letter case, so three spellings of one name get a folder while
    // Other.pkg stays bare. Results keep the input order.
    const std::vector<std::filesystem::path> inputs = {"/a/Synth.pkg", "/b/c/synth.pkg",
                                                       "/a/Other.pkg", "/Synth.PKG"};
    EXPECT_EQ(BatchEngine::displayNames(inputs),
              (std::vector<std::string>{"Synth.pkg (in /a)", "synth.pkg (in /b/c)", "Other.pkg",
                                        "Synth.PKG (in /)"}));
}

} // namespace
