#include "Vessik/base/InfoPlist.hpp"
#include "Vessik/base/PropertyList.hpp"

#include "tests/support/BundleBuilder.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace PropertyList = vessik::PropertyList;
using bramlet::test::PlistFormat;
using namespace std::string_literals;

// A binary property list written byte by byte: objects as given (each a marker byte and its
// payload, references one byte wide unless the list is large), the offset table, the trailer.
std::string binaryList(const std::vector<std::string>& objects, std::size_t refSize) {
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const std::uint64_t table = bytes.size();
    for (const std::uint64_t offset : offsets) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((offset >> shift) & 0xFF));
        }
    }
    std::string trailer(32, '\0');
    trailer[6] = 4; // offset size
    trailer[7] = static_cast<char>(refSize);
    const auto put = [&](std::size_t at, std::uint64_t value) {
        for (int i = 7; i >= 0; --i, value >>= 8) {
            trailer[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        }
    };
    put(8, objects.size());
    put(16, 0);
    put(24, table);
    return bytes + trailer;
}

std::string ref(std::uint64_t object, std::size_t size) {
    std::string bytes;
    for (int shift = static_cast<int>(size - 1) * 8; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((object >> shift) & 0xFF));
    }
    return bytes;
}

// Arrays nested `depth` deep, each holding the next.
std::string binaryChain(std::size_t depth) {
    std::vector<std::string> objects;
    for (std::size_t i = 0; i + 1 < depth; ++i) {
        objects.push_back("\xA1" + ref(i + 1, 4));
    }
    objects.push_back("\xA0");
    return binaryList(objects, 4);
}

std::string xmlChain(std::size_t depth) {
    std::string bytes = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>K</key>"
                        "<string>v</string><key>Deep</key>";
    for (std::size_t i = 0; i < depth; ++i) {
        bytes += "<array>";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        bytes += "</array>";
    }
    return bytes + "</dict></plist>";
}

TEST(PropertyList, ReadsListsThatBundlesCarry) {
    for (const PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
        const std::string bytes = bramlet::test::plistBytes(
            {{"CFBundleIdentifier", std::string("com.example.a")}, {"N", std::int64_t{3}}}, format);
        EXPECT_NE(PropertyList::parse(bytes), nullptr);
        EXPECT_EQ(vessik::InfoPlist::valueFromBytes(bytes, "CFBundleIdentifier"), "com.example.a");
    }
    EXPECT_EQ(vessik::InfoPlist::valueFromBytes(xmlChain(100), "K"), "v");
    // A binary dictionary: one key, one value, both strings.
    const std::string dict = binaryList({"\xD1\x01\x02"s, "\x51K"s, "\x51v"s}, 1);
    EXPECT_EQ(vessik::InfoPlist::valueFromBytes(dict, "K"), "v");
    // A NUL inside a text is kept, and must not bring the process down (libplist's copying
    // accessor asserts on it).
    // "a", NUL, "b" in UTF-16.
    const std::string withNul =
        binaryList({"\xD1\x01\x02"s, "\x51K"s, "\x63\x00\x61\x00\x00\x00\x62"s}, 1);
    const auto value = vessik::InfoPlist::valueFromBytes(withNul, "K");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, "a\0b"s);
    // An object that two arrays share is fine while the tree stays small.
    const std::string shared = binaryList({"\xA2\x01\x01"s, "\xA2\x02\x02"s, "\x51s"s}, 1);
    EXPECT_NE(PropertyList::parse(shared), nullptr);
}

TEST(PropertyList, RefusesListsThatWouldExhaustStackOrMemory) {
    // Deep enough to overflow libplist's recursion on an ordinary thread stack.
    EXPECT_EQ(PropertyList::parse(xmlChain(300000)), nullptr);
    EXPECT_EQ(PropertyList::parse(binaryChain(200000)), nullptr);
    EXPECT_EQ(PropertyList::parse(xmlChain(PropertyList::maxNesting + 1)), nullptr);
    EXPECT_EQ(PropertyList::parse(binaryChain(PropertyList::maxNesting + 1)), nullptr);
    EXPECT_NE(PropertyList::parse(binaryChain(PropertyList::maxNesting)), nullptr);

    // Forty arrays each holding the next one twice: 2^40 nodes from a few hundred bytes.
    std::vector<std::string> doubling;
    for (std::size_t i = 0; i + 1 < 40; ++i) {
        doubling.push_back("\xA2" + ref(i + 1, 1) + ref(i + 1, 1));
    }
    doubling.push_back("\xA0");
    EXPECT_EQ(PropertyList::parse(binaryList(doubling, 1)), nullptr);

    // A list holding itself, and references outside the object table.
    EXPECT_EQ(PropertyList::parse(binaryList({"\xA1\x00"s}, 1)), nullptr);
    EXPECT_EQ(PropertyList::parse(binaryList({"\xA1\x05"s}, 1)), nullptr);
    EXPECT_EQ(PropertyList::parse(binaryList({"\xAF\x13\xFF\xFF\x00"s}, 1)), nullptr);
    EXPECT_EQ(PropertyList::parse("bplist00"), nullptr);
}

} // namespace
