/*
 * Pins down the Unicode behaviour of the Text functions: case mapping, canonical equivalence,
 * trimming, lossy decoding, grapheme cuts, collation, dates and regular expressions. Inputs are
 * mostly spelled as UTF-8 byte escapes, so that the exact code points are fixed in the source. Two
 * spellings of one word, composed and decomposed, are shared by many cases, because they differ in
 * bytes but must count as the same text. Table cases loop over inputs and print the failing one.
 */
#include "Vessik/base/Text.hpp"

#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace vessik;

// U+00E9 precomposed, and "e" followed by U+0301 COMBINING ACUTE ACCENT.
const std::string composed = "Caf\xC3\xA9";
// The composed form takes five bytes and this one six, yet both are four grapheme clusters. The
// tests below rely on all three numbers.
const std::string decomposed = "Cafe\xCC\x81";

TEST(Text, LowercasesWithFullMappingIndependentOfLocale) {
    EXPECT_EQ(Text::lowercased("Synth.VST3"), "synth.vst3");
    EXPECT_EQ(Text::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9"); // ÉTÉ
    // Full mapping: U+0130 (I with dot above) lowers to "i" + U+0307 in the root locale.
    EXPECT_EQ(Text::lowercased("\xC4\xB0"), "i\xCC\x87");
    // Root locale, not Turkish: a plain I stays a plain i.
    EXPECT_EQ(Text::lowercased("I"), "i");
}

TEST(Text, ComparesAndHashesByCanonicalEquivalence) {
    // The equivalence checks prove something only while the two strings differ byte for byte.
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(Text::canonicallyEqual(composed, decomposed));
    EXPECT_EQ(Text::canonicalForm(decomposed), composed);
    // Texts that compare equal must hash alike, or a hash table keyed by canonical equivalence
    // would miss its own entries.
    EXPECT_EQ(Text::canonicalHash(composed), Text::canonicalHash(decomposed));
    EXPECT_FALSE(Text::canonicallyEqual("Cafe", composed));
    EXPECT_FALSE(Text::canonicallyEqual("a", "A"));
    EXPECT_TRUE(Text::canonicallyEqual("", ""));
}

TEST(Text, TrimsWhiteSpacePropertyCharactersOnly) {
    EXPECT_EQ(Text::trimmedWhitespace(" \t\n 1.2.3 \r\n"), "1.2.3");
    // U+00A0 NO-BREAK SPACE and U+2003 EM SPACE are White_Space; inner space stays.
    EXPECT_EQ(Text::trimmedWhitespace("\xC2\xA0"
                                      "a b"
                                      "\xE2\x80\x83"),
              "a b");
    // U+200B ZERO WIDTH SPACE is not White_Space.
    EXPECT_EQ(Text::trimmedWhitespace("\xE2\x80\x8B"
                                      "x"),
              "\xE2\x80\x8B"
              "x");
    EXPECT_EQ(Text::trimmedWhitespace(" \n "), "");
}

TEST(Text, DecodesIllFormedBytesWithReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // The number of U+FFFD matters. E2 82 is a proper start of a sequence and is replaced as one
    // unit, while C0 can never start one and ED cannot be followed by A0, so there each byte gets
    // its own. Some literals are split because a hex escape swallows following hex digits: \xFFb
    // would be read as one escape. The explicit length 3 keeps the embedded null, where a plain
    // literal would stop.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {composed, composed},
        {fffd, fffd}, // a real U+FFFD stays one
        {"a\xFF"
         "b",
         "a" + fffd + "b"},    // invalid byte
        {"a\xC3", "a" + fffd}, // truncated sequence at the end
        {"\xE2\x82"
         "x",
         fffd + "x"},                         // truncated 3-byte sequence: one U+FFFD
        {"\xC0\xAF", fffd + fffd},            // overlong form
        {"\xED\xA0\x80", fffd + fffd + fffd}, // surrogate code point
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::decodeLossy(c.bytes), c.expected) << c.bytes;
    }
}

TEST(Text, CutsWholeGraphemeClusters) {
    // Limits count clusters, not code points or bytes. The string has five code points, so cutting
    // after four of them would lose the accent; as a cluster, "e" and its accent stay together.
    EXPECT_EQ(Text::graphemePrefix(decomposed, 4), decomposed);
    EXPECT_EQ(Text::graphemePrefix(decomposed + "!", 4), decomposed);
    EXPECT_EQ(Text::graphemeCount(decomposed), 4u);
    // A flag is two regional indicators and counts once.
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    // Four regional indicators in a row are paired from the start, giving two flags rather than
    // four clusters or one.
    EXPECT_EQ(Text::graphemeCount(flag + flag), 2u);
    EXPECT_EQ(Text::graphemePrefix(flag + flag, 1), flag);
    EXPECT_EQ(Text::graphemePrefix("abc", 10), "abc");
    EXPECT_EQ(Text::graphemePrefix("abc", 0), "");
    EXPECT_EQ(Text::graphemeCount(""), 0u);
    // CR LF is one cluster.
    EXPECT_EQ(Text::graphemeCount("a\r\nb"), 3u);
}

TEST(Text, CollatesIgnoringCaseWhereAskedAndDigitRunsByValue) {
    EXPECT_LT(Text::collate("apple", "Banana"), 0);
    // Only inequality is asked for, so which case sorts first is left open.
    EXPECT_NE(Text::collate("a", "A"), 0);
    EXPECT_EQ(Text::compareCaseInsensitive("synth", "SYNTH"), 0);
    EXPECT_LT(Text::compareCaseInsensitive("alpha", "Beta"), 0);
    EXPECT_LT(Text::compareCaseInsensitive("Synth 10", "Synth 9"), 0); // no digit runs
    // The opposite of the line before: there "1" is compared with "9" and puts "Synth 10" first,
    // here the runs are read as 10 and 9.
    EXPECT_LT(Text::compareLocalizedStandard("Synth 9", "Synth 10"), 0);
    EXPECT_EQ(Text::compareLocalizedStandard("synth", "Synth"), 0);
    EXPECT_EQ(Text::compareLocalizedStandard(composed, decomposed), 0);
}

TEST(Text, SortKeysOrderAsTheLocalizedStandardComparison) {
    const std::vector<std::string> names = {"Synth 10", "synth 9",  "Synth 2", "alpha", "Beta",
                                            composed,   decomposed, "Échelle", "zeta",  ""};
    // Every name meets every name, itself included, in both orders, so equal keys and reversed
    // results are covered too.
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            const int compared = Text::compareLocalizedStandard(a, b);
            const std::string keyA = Text::localizedStandardSortKey(a);
            const std::string keyB = Text::localizedStandardSortKey(b);
            // Keys are compared as plain bytes and reduced to -1, 0 or 1. The comparison must
            // therefore return exactly these values, not just a number of the right sign.
            const int byKeys = keyA < keyB ? -1 : (keyB < keyA ? 1 : 0);
            EXPECT_EQ(byKeys, compared) << a << " vs " << b;
        }
    }
}

TEST(Text, LowercasedContainsFindsRunsInAsciiAndOtherTexts) {
    struct Case {
        std::string text;
        std::string query;
        bool found;
    };
    // Only the text is lowercased; the query is taken as it is, so "Q" is not found in "Pro-Q 3"
    // and callers must pass a lowercase query. Accents count, and an empty query is found. "aab"
    // with "ab" needs a search that starts again at the second "a" after the first attempt fails.
    const std::vector<Case> cases = {
        {"Pro-Q 3", "pro-q", true},   {"Pro-Q 3", "q 3", true},      {"Pro-Q 3", "Q", false},
        {"Pro-Q 3", "", true},        {"ab", "abc", false},          {"", "a", false},
        {"ÉCHO Delay", "écho", true}, {"ÉCHO Delay", "echo", false}, {"aab", "ab", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::lowercasedContains(c.text, c.query), c.found) << c.text << " / " << c.query;
    }
}

TEST(Text, RelativeMediumDateNamesTodayAndGivesTheMediumDateOtherwise) {
    const double now = static_cast<double>(std::time(nullptr));
    // Comparing the two forms with each other avoids fixing the word for today, which depends on
    // the language.
    EXPECT_NE(Text::mediumRelativeDate(now), Text::mediumDate(now));
    const double longAgo = 1709640000; // 2024-03-05 12:00 UTC
    EXPECT_NE(Text::mediumRelativeDate(longAgo), Text::mediumRelativeDate(now));
    EXPECT_NE(Text::mediumRelativeDate(longAgo).find("2024"), std::string::npos);
}

TEST(Text, RegexMatchesCaseInsensitivelyWithByteOffsets) {
    // The look-arounds refuse a letter before the match and a letter or digit after it. In "vst33"
    // the first 3 could end the match, but the second 3 follows it, so nothing is found.
    const Text::Regex regex("(?<![a-z])vst[ _-]?3(?![a-z0-9])", true);
    EXPECT_TRUE(regex.search("My VST 3 Synth"));
    EXPECT_FALSE(regex.search("vst33"));
    const auto match = regex.firstMatch(composed + " VST3");
    ASSERT_TRUE(match);
    // Offsets are bytes: five for the composed word plus one for the space gives 6, where counting
    // characters would give 5.
    EXPECT_EQ(match->first, composed.size() + 1);
    EXPECT_EQ(match->second, 4u);
    EXPECT_FALSE(Text::Regex("abc", false).search("ABC"));
    EXPECT_THROW(Text::Regex("(unclosed", true), std::invalid_argument);
}

TEST(Text, RegexIsSafeToShareBetweenThreads) {
    // One const object serves all eight threads, so a search must not change state that another
    // search uses. Each thread runs 2000 rounds with one text that matches and one that does not,
    // so a result leaking from one search to another would show.
    const Text::Regex regex("uninstall|remover", true);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (!regex.search("Foo Uninstaller.pkg") || regex.search("Foo Installer.pkg")) {
                    ++failures;
                }
            }
        });
    }
    // The threads hold references to regex and failures, so they must be joined before the count
    // is read and before either goes out of scope.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
