/*
 * Checks version handling from the raw text to the bundle it is read from. Dotted decimal texts
 * become lists of 64-bit numbers, the lists are compared part by part, and the same/newer
 * questions build on that, with text equality for versions that are not plain numbers. The
 * remaining tests write real bundles into a temporary folder and read values from their
 * Info.plist, both one key at a time and several at once. Throughout, a value that is absent,
 * blank or unreadable is reported as no value, not as an error.
 */
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/Versioning.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/MacRoot.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace Versioning = vessik::Versioning;
using bramlet::test::BundleBuilder;
using bramlet::test::MacRoot;
using bramlet::test::PlistFormat;
using Components = std::vector<std::int64_t>;
using std::nullopt;

// The text is read whole or not at all: one bad character, empty part or number too large gives an
// empty list, never the parts before it. So "1.2a" does not yield {1, 2}, and
// "1.9223372036854775808" loses its valid 1 as well. Leading zeros carry no meaning.
TEST(Versioning, ReadsComponentsOfDottedDecimalVersionsOnly) {
    const struct {
        std::optional<std::string> text;
        Components expected;
    } cases[] = {
        {"1.2.3", {1, 2, 3}},
        {"7", {7}},
        {"01.002", {1, 2}},
        {"10.2.31", {10, 2, 31}},
        {"9223372036854775807", {9223372036854775807}},
        {nullopt, {}},
        {"", {}},
        {"1..2", {}},
        {"1.2.", {}},
        {".1", {}},
        {"1.2a", {}},
        {" 1.2", {}},
        {"1.2 ", {}},
        {"+1.2", {}},
        {"-1.2", {}},
        {"v1.2", {}},
        {"1,2", {}},
        {"1.2\n", {}},
        {"1.2\r\n", {}},
        {"\xD9\xA1.2", {}},             // ARABIC-INDIC DIGIT ONE is no ASCII digit
        {"1.9223372036854775808", {}},  // one past the 64-bit range
        {"1.12345678901234567890", {}}, // twenty digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Versioning::components(c.text), c.expected)
            << (c.text ? "\"" + *c.text + "\"" : "absent");
    }
}

TEST(Versioning, ComparesComponentListsWithMissingPartsAsZero) {
    const struct {
        Components a;
        Components b;
        int expected;
    } cases[] = {
        {{1, 0}, {1}, 0},    {{1, 2}, {1, 10}, -1},   {{2}, {1, 9}, 1},    {{}, {}, 0},
        {{1, 0, 1}, {1}, 1}, {{1}, {1, 0, 0, 1}, -1}, {{3, 0, 0}, {3}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Versioning::compare(c.a, c.b), c.expected)
            << ::testing::PrintToString(c.a) << " vs " << ::testing::PrintToString(c.b);
    }
}

TEST(Versioning, SameNewerAndSameOrNewer) {
    const std::string composed = "1.0\xC3\xA9";    // 1.0é, precomposed
    const std::string decomposed = "1.0e\xCC\x81"; // 1.0e + combining acute
    // When either text is not purely numeric, only equality of the texts can be established:
    // "2.0b" and "1.0" are neither same nor newer, in both directions. An absent or empty version
    // is not even the same as itself. A caller must therefore not take "not newer" to mean "older
    // or same".
    const struct {
        std::optional<std::string> a;
        std::optional<std::string> b;
        bool same;
        bool newer;
        bool sameOrNewer;
    } cases[] = {
        {"1.0", "1", true, false, true},           {"1.0b3", "1.0b3", true, false, true},
        {"1.0b3", "1.0", false, false, false},     {"", "", false, false, false},
        {nullopt, "1.0", false, false, false},     {"1.0", nullopt, false, false, false},
        {nullopt, nullopt, false, false, false},   {"2", "2.0.1", false, false, false},
        {"1.10", "1.9", false, true, true},        {"2.0", "2", true, false, true},
        {"2.0b", "1.0", false, false, false},      {"1.0", "2.0b", false, false, false},
        {"1.1", "1.0", false, true, true},         {"1.0", "1.1", false, false, false},
        {composed, decomposed, true, false, true}, // texts compare by canonical equivalence
    };
    for (const auto& c : cases) {
        const std::string label = (c.a ? *c.a : "absent") + " / " + (c.b ? *c.b : "absent");
        EXPECT_EQ(Versioning::isSameVersion(c.a, c.b), c.same) << label;
        EXPECT_EQ(Versioning::isNewer(c.a, c.b), c.newer) << label;
        EXPECT_EQ(Versioning::isSameOrNewer(c.a, c.b), c.sameOrNewer) << label;
    }
}

TEST(Versioning, InfoPlistValuesInBothFormats) {
    MacRoot mac;
    for (const PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
        // Both bundles live in the same temporary folder, so each format gets its own name. The
        // two must give identical results for the values below.
        const fs::path bundle =
            BundleBuilder(mac.tmp() /
                          (format == PlistFormat::xml ? "Xml.component" : "Binary.component"))
                .format(format)
                .value("CFBundleShortVersionString", " 1.2.3\n")
                .value("CFBundleIdentifier", "com.example.synth")
                .value("Blank", " \t\n ")
                .value("Build", std::int64_t{42})
                .value("Negative", std::int64_t{-7})
                .flag("Flag", true)
                .executable("Synth", "bytes")
                .build();
        // Surrounding white space is trimmed, and a value with nothing else counts as absent.
        // Integers come back as decimal text and a true flag as "1". Keys are case-sensitive. The
        // last key is 20 characters long with a null after the 18 of CFBundleIdentifier; a look-up
        // that stopped at the null would find that entry by mistake.
        const struct {
            std::string key;
            std::optional<std::string> expected;
        } cases[] = {
            {"CFBundleShortVersionString", "1.2.3"},
            {"CFBundleIdentifier", "com.example.synth"},
            {"cfbundleidentifier", nullopt},
            {"Blank", nullopt},
            {"Build", "42"},
            {"Negative", "-7"},
            {"Flag", "1"},
            {"CFBundleExecutable", "Synth"},
            {"Missing", nullopt},
            {std::string("CFBundleIdentifier\0x", 20), nullopt},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(Versioning::infoPlistValue(bundle, c.key), c.expected)
                << bundle.filename() << " " << c.key;
        }
        // All keys at once, from one read of the file under the open bundle folder.
        std::vector<std::string_view> keys;
        std::vector<std::optional<std::string>> expected;
        for (const auto& c : cases) {
            // The views point into the strings of cases, which outlive the call below. Were c a
            // copy instead of a reference, they would dangle after each pass.
            keys.push_back(c.key);
            expected.push_back(c.expected);
        }
        // An O_PATH descriptor cannot be read from; it only serves as the starting point for
        // opening files beneath it. O_DIRECTORY makes the open fail for anything but a folder.
        const vessik::FileDescriptor folder(::open(bundle.c_str(), O_PATH | O_DIRECTORY));
        ASSERT_TRUE(folder);
        // Results come back in the order of the keys, with an empty optional holding the place of
        // each missing one.
        EXPECT_EQ(Versioning::infoPlistValues(folder.get(), keys), expected) << bundle.filename();
    }
}

TEST(Versioning, InfoPlistThatCannotBeReadGivesNoValue) {
    MacRoot mac;
    const auto valueOf = [](const fs::path& bundle) {
        return Versioning::infoPlistValue(bundle, "CFBundleIdentifier");
    };
    const fs::path good =
        BundleBuilder(mac.tmp() / "Good.vst3").value("CFBundleIdentifier", "a.b").build();
    // Shows first that the helper does find a value in a good bundle, so that the empty results
    // below can be put down to the damaged file.
    ASSERT_EQ(valueOf(good), "a.b");

    EXPECT_EQ(valueOf(mac.tmp() / "Missing.vst3"), nullopt);
    EXPECT_EQ(valueOf(BundleBuilder(mac.tmp() / "NoPlist.vst3").rawInfoPlist(nullopt).build()),
              nullopt);
    EXPECT_EQ(valueOf(BundleBuilder(mac.tmp() / "Text.vst3").rawInfoPlist("not a list").build()),
              nullopt);
    EXPECT_EQ(valueOf(BundleBuilder(mac.tmp() / "Empty.vst3").rawInfoPlist("").build()), nullopt);
    // A well-formed property list that even contains the key as text, but its root is an array, so
    // there is nothing to look up by key.
    EXPECT_EQ(valueOf(BundleBuilder(mac.tmp() / "Array.vst3")
                          .rawInfoPlist("<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                        "<string>CFBundleIdentifier</string></array></plist>")
                          .build()),
              nullopt);
    // Twenty bytes keep the eight-byte "bplist00" header but lose the trailer, which a binary list
    // holds at its end and which is needed to find the root object.
    EXPECT_EQ(valueOf(BundleBuilder(mac.tmp() / "Truncated.vst3")
                          .rawInfoPlist(
                              bramlet::test::plistBytes(
                                  {{"CFBundleIdentifier", std::string("a.b")}}, PlistFormat::binary)
                                  .substr(0, 20))
                          .build()),
              nullopt);

    // Not regular files: a FIFO (must not block), a folder, a device through a link.
    const fs::path fifo = mac.tmp() / "Fifo.vst3";
    fs::create_directories(fifo / "Contents");
    // Opening a FIFO for reading normally waits for a writer. None exists here, so a plain
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((fifo / "Contents/Info.plist").c_str(), 0600), 0);
    EXPECT_EQ(valueOf(fifo), nullopt);
    const fs::path folder = mac.tmp() / "Folder.vst3";
    fs::create_directories(folder / "Contents/Info.plist");
    EXPECT_EQ(valueOf(folder), nullopt);
    const fs::path device = mac.tmp() / "Device.vst3";
    fs::create_directories(device / "Contents");
    // The device delivers zeros without end, so reading until the end of the file would never
    // finish.
    fs::create_symlink("/dev/zero", device / "Contents/Info.plist");
    EXPECT_EQ(valueOf(device), nullopt);

    // A link to a regular file is read through.
    const fs::path linked = mac.tmp() / "Linked.vst3";
    fs::create_directories(linked / "Contents");
    // Together with the device case, this shows that the type of the link's target decides, not
    // the fact that it is a link.
    fs::create_symlink(good / "Contents/Info.plist", linked / "Contents/Info.plist");
    EXPECT_EQ(valueOf(linked), "a.b");

    // Larger than the metadata limit, even though it is a valid list.
    const std::string padding(8 * 1024 * 1024, ' ');
    // The padding alone is 8,388,608 bytes, and the markup and the other entry come on top. The
    // wanted key is present and intact, so the missing value is due to the size.
    const std::string large = bramlet::test::plistBytes(
        {{"CFBundleIdentifier", std::string("a.b")}, {"Padding", padding}}, PlistFormat::xml);
    EXPECT_EQ(valueOf(BundleBuilder(mac.tmp() / "Large.vst3").rawInfoPlist(large).build()),
              nullopt);
}

} // namespace
