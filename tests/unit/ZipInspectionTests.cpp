/*
 * Builds ZIP archives in memory, damages chosen fields and checks what the scanner makes of them:
 * either the total uncompressed size or the exact text of the problem it throws. Most tests are
 * tables whose rows make their bytes on demand; the fixture writes them to a temporary file,
 * inspects it and compares the outcome. Damage is done either by setting fields on the writer
 * before the bytes are made, or by patching finished bytes at offsets taken from the layout.
 * Separate tests cover path splitting, link target reading and errors of the operating system.
 */
#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/ZipWriter.hpp"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>
#include <variant>

namespace {

using namespace bramlet::test;
using vessik::PluginProblem;
namespace ArchiveScanner = vessik::ArchiveScanner;
namespace fs = std::filesystem;

// These texts are compared whole, so rewording a message in the scanner fails the tests here. They
// also tell which check refused an archive, which matters when a damaged field could trip several
// of them.
constexpr const char* emptyArchive = "ZIP archive is empty or invalid.";
constexpr const char* missingDirectory = "Invalid ZIP archive (missing central directory).";
constexpr const char* oversizedDirectory =
    "ZIP central directory is oversized or corrupt. Inspect manually.";
constexpr const char* truncatedDirectory = "Truncated ZIP central directory.";
constexpr const char* badEntry = "Invalid ZIP central directory entry.";
constexpr const char* truncatedMetadata = "Truncated ZIP entry metadata.";
constexpr const char* unsafePath = "ZIP contains an unsafe path. Inspect manually.";
constexpr const char* linkElsewhere = "ZIP contains a link pointing elsewhere. Inspect manually.";
constexpr const char* unreadableLink = "ZIP contains an unreadable link entry. Inspect manually.";
constexpr const char* linkCompression =
    "ZIP contains a link with unsupported compression. Inspect manually.";
constexpr const char* sizeOverflow = "ZIP uncompressed size overflow. Inspect manually.";
constexpr const char* throughLink = "ZIP stores files through a link. Inspect manually.";

// The total, or the message of the PluginProblem the inspection threw.
using Outcome = std::variant<std::int64_t, std::string>;

// The archive is a function, so its bytes are built when its row runs and are not all held in
// memory together. Lambdas that capture locals by reference rely on the table running before their
// test returns.
struct Case {
    const char* label;
    std::function<std::string()> archive;
    Outcome expected;
};

class ZipInspection : public ::testing::Test {
protected:
    // All rows of a test reuse one file name, so each call replaces the previous archive.
    Outcome inspect(const std::string& bytes) {
        const fs::path zip = mac_.tmp() / "case.zip";
        writeFile(zip, bytes);
        return inspectFile(zip);
    }

    static Outcome inspectFile(const fs::path& zip) {
        std::int64_t total = 0;
        // The lambda assigns the total only when the inspection returns normally. On a problem the
        // message is returned instead, so the initial 0 cannot pass for a result.
        if (auto problem = problemIfAny([&] { total = ArchiveScanner::inspectZip(zip); })) {
            return *problem;
        }
        return total;
    }

    void runTable(const std::vector<Case>& cases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the label
        // says which row failed.
        for (const Case& c : cases) {
            EXPECT_EQ(inspect(c.archive()), c.expected) << c.label;
        }
    }

    MacRoot mac_;
};

// One file of 7 bytes, which is the total expected wherever this archive is accepted, whatever its
// comment.
std::string oneFile(std::string comment = {}) {
    ZipWriter zip;
    zip.file("Suite.pkg", "payload");
    zip.comment = std::move(comment);
    return zip.bytes();
}

TEST_F(ZipInspection, FindsTheEndRecordOnlyWhereItEndsTheFile) {
    const std::string bare = endRecord(0, 0, 0);
    std::string fakeInComment = endRecord(0, 0, 0); // a signature whose length does not fit
    ZipWriter decoy;
    decoy.file("a", "12345");
    // The comment is 2 + 22 + 2 = 26 bytes. A search from the end meets the fake record first, but
    // that record claims no comment while "yy" still follows it, so the search must go on to the
    // real record and its 5-byte file.
    decoy.comment = std::string("xx") + fakeInComment + "yy";
    // An end record is 22 bytes plus a comment of at most 65535, so it starts within the last
    // 65557 bytes or not at all. The rows stand on both sides of that range: 21 bytes are too few,
    // the longest comment is found, and 65536 trailing zeros push the record out of a matching
    // position.
    runTable({
        {"21 bytes", [] { return std::string(21, 'P'); }, emptyArchive},
        {"bare 22-byte end record", [&] { return bare; }, std::int64_t{0}},
        {"22 zero bytes", [] { return std::string(22, '\0'); }, missingDirectory},
        {"one byte after the comment", [] { return oneFile("note") + "!"; }, missingDirectory},
        {"comment length one too long",
         [] {
             ZipWriter zip;
             zip.file("a", "x");
             zip.comment = "note";
             // The comment has 4 bytes but the record claims 5, so the record would end one byte
             // past the file.
             zip.commentLength = 5;
             return zip.bytes();
         },
         missingDirectory},
        {"longest comment", [] { return oneFile(std::string(65535, 'c')); }, std::int64_t{7}},
        {"decoy signature in the comment", [&] { return decoy.bytes(); }, std::int64_t{5}},
        {"no end record in the last 65557 bytes",
         [] { return oneFile() + std::string(65536, '\0'); }, missingDirectory},
    });
}

// Writes the end record's entry count, directory size and offset with their true values, then
// lets `tweak` put back a ZIP64 placeholder or a false value in one of them.
std::function<void(ZipWriter&)> trueEndFields(std::function<void(ZipWriter&)> tweak = {}) {
    // The writer must already hold all its entries when the returned function runs, because the
    // values come from a trial build. The tweak goes last, as the true values would otherwise
    // overwrite it.
    return [tweak](ZipWriter& zip) {
        ZipLayout layout;
        (void)zip.bytes(&layout);
        zip.totalEntries = static_cast<std::uint16_t>(zip.entries().size());
        zip.directorySize = static_cast<std::uint32_t>(layout.directorySize);
        zip.directoryOffset = static_cast<std::uint32_t>(layout.directoryOffset);
        if (tweak) {
            tweak(zip);
        }
    };
}

// The extractor follows any locator it finds, so the end record and the ZIP64 record it leads to
// must describe one directory: a locator whose record is missing, or a 32-bit field that holds
// a value and not the placeholder but differs from the ZIP64 record, makes the archive damaged.
TEST_F(ZipInspection, ReadsZip64RecordsOnlyWhereTheyAgreeWithTheEndRecord) {
    // The two files hold 3 and 5 bytes, so an accepted archive totals 8. The tweak runs after the
    // files are added and before the bytes are made, which trueEndFields depends on.
    const auto withZip64 = [](std::function<void(ZipWriter&)> tweak) {
        return [tweak] {
            ZipWriter zip;
            zip.file("a.pkg", "abc");
            zip.file("b.pkg", "defgh");
            zip.zip64End = true;
            tweak(zip);
            return zip.bytes();
        };
    };
    // Unlike withZip64, this changes finished bytes, so it can produce records that contradict
    // what the writer laid out. The layout is filled by the same call that makes those bytes.
    const auto patchedZip64 = [](std::function<void(std::string&, const ZipLayout&)> patch) {
        return [patch] {
            ZipWriter zip;
            zip.file("a.pkg", "abc");
            zip.zip64End = true;
            ZipLayout layout;
            std::string bytes = zip.bytes(&layout);
            patch(bytes, layout);
            return bytes;
        };
    };
    // A locator takes 20 bytes directly before the end record, so an end record at offset 0 or 19
    // leaves no room for one. A count of 0xFFFF is then harmless and the total is 0, while an
    // offset of 0xFFFFFFFF is taken literally and lies outside the file.
    runTable({
        {"ZIP64 record through the locator", withZip64([](ZipWriter&) {}), std::int64_t{8}},
        // Each placeholder alone asks for the ZIP64 record; the other fields hold true values.
        {"only the entry count asks for ZIP64",
         withZip64(trueEndFields([](ZipWriter& zip) { zip.totalEntries = 0xFFFF; })),
         std::int64_t{8}},
        {"only the directory size asks for ZIP64",
         withZip64(trueEndFields([](ZipWriter& zip) { zip.directorySize = std::nullopt; })),
         std::int64_t{8}},
        {"only the directory offset asks for ZIP64",
         withZip64(trueEndFields([](ZipWriter& zip) { zip.directoryOffset = std::nullopt; })),
         std::int64_t{8}},
        {"no placeholder, a ZIP64 record that agrees", withZip64(trueEndFields()), std::int64_t{8}},
        {"no placeholder, a ZIP64 record pointing elsewhere",
         withZip64(
             trueEndFields([](ZipWriter& zip) { zip.zip64DirectoryOffset = 0xFFFFFFFFFFull; })),
         oversizedDirectory},
        {"only the entry count asks, the 32-bit place is another one",
         withZip64([](ZipWriter& zip) {
             // The entry count alone sends the reader to the ZIP64 record. These two fields hold
             // values instead of placeholders, so they are compared with that record and disagree.
             zip.directorySize = 0;
             zip.directoryOffset = 1;
         }),
         oversizedDirectory},
        {"the 32-bit size differs from the ZIP64 size", withZip64(trueEndFields([](ZipWriter& zip) {
             zip.directoryOffset = std::nullopt;
             *zip.directorySize -= 1;
         })),
         oversizedDirectory},
        {"locator missing: 32-bit values stand",
         withZip64([](ZipWriter& zip) { zip.zip64Locator = false; }), oversizedDirectory},
        {"locator missing, true 32-bit values",
         withZip64(trueEndFields([](ZipWriter& zip) { zip.zip64Locator = false; })),
         std::int64_t{8}},
        {"locator points past the end", patchedZip64([](std::string& bytes, const ZipLayout& l) {
             // The locator keeps the record's offset 8 bytes in. The value is 16 below 2^64, so
             // adding the length of a record to it wraps round to a small number; a bounds check
             // has to hold without that sum.
             patchLe64(bytes, *l.locatorOffset + 8, 0xFFFFFFFFFFFFFFF0ull);
         }),
         oversizedDirectory},
        {"ZIP64 record with a wrong signature",
         patchedZip64([](std::string& bytes, const ZipLayout& l) {
             // The proper signature ends in 0x50, so this changes one bit and leaves the rest of
             // the record intact.
             patchLe32(bytes, *l.zip64EndOffset, 0x06064b51);
         }),
         oversizedDirectory},
        {"no placeholder, a locator leading to no ZIP64 record",
         [] {
             ZipWriter zip;
             zip.file("a.pkg", "abc");
             zip.zip64End = true;
             // All 32-bit fields are true here, so the archive could be read without the ZIP64
             // record. It is still refused because a locator is present, whereas the same values
             // with no locator at all are accepted.
             trueEndFields()(zip);
             ZipLayout layout;
             std::string bytes = zip.bytes(&layout);
             patchLe32(bytes, *layout.zip64EndOffset, 0x06064b51);
             return bytes;
         },
         oversizedDirectory},
        // The end record at offset 0 has no room for a locator: no ZIP64 read, no negative seek.
        {"directory offset 0xFFFFFFFF at end offset 0", [] { return endRecord(0, 0, 0xFFFFFFFF); },
         oversizedDirectory},
        {"entry count 0xFFFF at end offset 0", [] { return endRecord(0xFFFF, 0, 0); },
         std::int64_t{0}},
        {"entry count 0xFFFF at end offset 19",
         [] { return std::string(19, '\0') + endRecord(0xFFFF, 0, 19); }, std::int64_t{0}},
    });
}

TEST_F(ZipInspection, TakesFlaggedValuesFromTheZip64ExtraField) {
    const auto entry = [](std::function<void(ZipEntry&)> tweak) {
        return [tweak] {
            ZipWriter zip;
            tweak(zip.file("big.pkg", "abc"));
            return zip.bytes();
        };
    };
    // The ZIP64 block lists only the values whose 32-bit fields hold the placeholder. Eight bytes
    // are therefore a full block when the uncompressed size alone is flagged.
    std::string sizeOnly;
    appendLe64(sizeOnly, 1ull << 40);
    runTable({
        {"all three values in the block", entry([](ZipEntry& e) {
             e.zip64 = true;
             e.zip64UncompressedSize = 1ull << 40;
         }),
         std::int64_t{1} << 40},
        {"block after another block", entry([&](ZipEntry& e) {
             // The placeholder makes the reader look for a ZIP64 block, and the unrelated block in
             // front means it must step over blocks by their lengths instead of reading the first
             // one.
             e.uncompressedSize = 0xFFFFFFFF;
             e.centralExtra = extraBlock(0x5455, "\x01\0\0\0\0") + extraBlock(0x0001, sizeOnly);
         }),
         std::int64_t{1} << 40},
        {"block too short: 32-bit value stays", entry([](ZipEntry& e) {
             // Seven bytes cannot hold a 64-bit value, so the placeholder itself counts as the
             // size, 4294967295, and the archive is not refused.
             e.uncompressedSize = 0xFFFFFFFF;
             e.centralExtra = extraBlock(0x0001, "1234567");
         }),
         std::int64_t{0xFFFFFFFF}},
        {"block running past the extra field ends the scan", entry([&](ZipEntry& e) {
             e.uncompressedSize = 0xFFFFFFFF;
             std::string broken = extraBlock(0x0001, sizeOnly);
             // The length field sits 2 bytes into the block. It now claims 9 bytes where 8 follow,
             // so the block is ignored although a whole value is there.
             patchLe16(broken, 2, 9);
             e.centralExtra = broken;
         }),
         std::int64_t{0xFFFFFFFF}},
        {"unflagged field ignores the block",
         entry([&](ZipEntry& e) { e.centralExtra = extraBlock(0x0001, sizeOnly); }),
         std::int64_t{3}},
    });
}

TEST_F(ZipInspection, RefusesDirectoriesThatAreTooLargeOutsideTheFileOrDamaged) {
    // The intact archive totals 3 + 2 = 5 bytes. The rows patch the end record at its fixed
    // offsets: entry count at 10, directory size at 12, directory offset at 16.
    const auto patched = [](std::function<void(std::string&, const ZipLayout&)> patch) {
        return [patch] {
            ZipWriter zip;
            zip.file("a.pkg", "abc");
            zip.file("b.pkg", "de");
            ZipLayout layout;
            std::string bytes = zip.bytes(&layout);
            patch(bytes, layout);
            return bytes;
        };
    };
    runTable({
        {"offset beyond the file", patched([](std::string& b, const ZipLayout& l) {
             patchLe32(b, l.endOffset + 16, static_cast<std::uint32_t>(b.size() + 1));
         }),
         oversizedDirectory},
        {"size beyond the end of the file", patched([](std::string& b, const ZipLayout& l) {
             // The end record has no comment and takes 22 bytes, so the directory size plus 22
             // would reach exactly the end of the file and plus 23 goes one byte past it.
             patchLe32(b, l.endOffset + 12, static_cast<std::uint32_t>(l.directorySize + 23));
         }),
         oversizedDirectory},
        {"fewer than 46 bytes for an entry", patched([](std::string& b, const ZipLayout& l) {
             // A central header has 46 fixed bytes. Cutting the directory 45 bytes into the second
             // entry leaves the first one whole and the second one byte short.
             const auto second = l.centralHeaderOffsets[1] - l.directoryOffset;
             patchLe32(b, l.endOffset + 12, static_cast<std::uint32_t>(second + 45));
         }),
         truncatedDirectory},
        {"wrong entry signature", patched([](std::string& b, const ZipLayout& l) {
             patchLe32(b, l.centralHeaderOffsets[1], 0x02014b51);
         }),
         badEntry},
        {"name running past the directory", patched([](std::string& b, const ZipLayout& l) {
             // The name length is at offset 28 of the header. The real name has 5 bytes, and 200
             // would run through the end of the directory, so the fixed part is readable but the
             // name is not.
             patchLe16(b, l.centralHeaderOffsets[1] + 28, 200);
         }),
         truncatedMetadata},
        {"entry count of the end record is not used",
         patched([](std::string& b, const ZipLayout& l) { patchLe16(b, l.endOffset + 10, 7); }),
         std::int64_t{5}},
    });
}

TEST_F(ZipInspection, RefusesADirectoryAbove128MiBEvenWhenTheFileHoldsIt) {
    const fs::path zip = mac_.tmp() / "sparse.zip";
    // 128 MiB is 134217728 bytes, so this is one byte above the limit and the second round tests
    // the limit itself.
    const std::uint32_t directorySize = 134217729;
    for (const auto& [size, expected] :
         {std::pair<std::uint32_t, Outcome>{directorySize, oversizedDirectory},
          {directorySize - 1, badEntry}}) {
        const std::string end = endRecord(1, size, 0);
        int fd = ::open(zip.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Writing only the end record, far into an empty file, leaves a hole that reads as zeros
        // and need not take up disk space. At the limit the size is accepted, and the reader then
        // fails on the zeros where an entry signature should be.
        ASSERT_EQ(::pwrite(fd, end.data(), end.size(), directorySize), ssize_t(end.size()));
        ::close(fd);
        EXPECT_EQ(inspectFile(zip), expected) << size;
    }
}

TEST_F(ZipInspection, RefusesAbsoluteAndParentNamesButNotLookalikes) {
    // An accepted name gives a total of 1, the size of its content "x". A component is refused
    // when it is exactly two dots, so "..a" and "b.." pass, and a backslash matters at the start
    // of the name but not within it.
    const std::vector<std::pair<std::string, Outcome>> names = {
        {"/etc/passwd", unsafePath},
        {"\\Windows\\x.pkg", unsafePath},
        {"..", unsafePath},
        {"a/../b.pkg", unsafePath},
        {"a/b/..", unsafePath},
        {"./a//b/./c.pkg", std::int64_t{1}},
        {"..a/b..", std::int64_t{1}},
        {"a\\..\\b.pkg", std::int64_t{1}}, // one component: a backslash is no separator
        {"", std::int64_t{1}},
    };
    for (const auto& [name, expected] : names) {
        ZipWriter zip;
        zip.file(name, "x");
        EXPECT_EQ(inspect(zip.bytes()), expected) << name;
    }
}

// A name is opened by its C string and shown in logs: "..\0" would be "..", and a line feed
// would fake a log line. Bytes of other scripts are no control bytes.
TEST_F(ZipInspection, RefusesNamesAndLinkTargetsHoldingControlBytes) {
    using namespace std::string_literals;
    // The name is a std::string throughout, so NUL bytes written with the s suffix reach the
    // archive. A plain literal would be cut at the first one and test nothing.
    const auto named = [](std::string name) {
        return [name] {
            ZipWriter zip;
            zip.file(name, "x");
            return zip.bytes();
        };
    };
    // The target is the content of the link entry, so a bad one is reported as a link pointing
    // elsewhere and not as an unsafe path. The harmless target counts with its 16 bytes.
    const auto linkedTo = [](std::string target) {
        return [target] {
            ZipWriter zip;
            zip.link("Synth.component/lib", target);
            return zip.bytes();
        };
    };
    runTable({
        {"NUL after each two dots", named("..\0/..\0/..\0/Users/tester/.profile"s), unsafePath},
        {"NUL inside a name", named("Suite\0.pkg"s), unsafePath},
        {"line feed", named("New\nline.pkg"), unsafePath},
        {"carriage return", named("a/b\r.pkg"), unsafePath},
        {"escape", named("\x1b[2J.pkg"), unsafePath},
        {"delete", named("x\x7f.pkg"), unsafePath},
        {"tab", named("a\tb.pkg"), unsafePath},
        {"accented letters and an ill-formed byte", named("Caf\xc3\xa9 \xff.pkg"), std::int64_t{1}},
        {"link to two dots and a NUL", linkedTo("..\0"s), linkElsewhere},
        {"link whose target hides a NUL", linkedTo("Versions/..\0/..\0"s), linkElsewhere},
        {"link with a line feed", linkedTo("Current\n"), linkElsewhere},
        {"link to a plain name", linkedTo("Versions/Current"), std::int64_t{16}},
    });
}

// Empty parts and single dots vanish, so a leading or trailing slash leaves no mark and "./."
// gives an empty list. Two dots are kept, because the callers that judge a path need to see them.
TEST(ZipPathComponents, SplitsAtSlashesOnly) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(ArchiveScanner::zipPathComponents("a//b/./c/"), (Parts{"a", "b", "c"}));
    EXPECT_EQ(ArchiveScanner::zipPathComponents("/../x"), (Parts{"..", "x"}));
    EXPECT_EQ(ArchiveScanner::zipPathComponents("a\\b"), (Parts{"a\\b"}));
    EXPECT_EQ(ArchiveScanner::zipPathComponents("./."), Parts{});
}

TEST_F(ZipInspection, AcceptsLinksThatStayInsideAndRefusesTheRest) {
    // The copies made by the capture matter: the returned function runs later, when the arguments
    // of this call are gone. The folder adds nothing to the total, so an accepted link counts as
    // the length of its target, 16 for "Versions/Current".
    const auto link = [](std::string target, std::uint16_t method,
                         std::function<void(ZipEntry&)> tweak = {}) {
        return [=] {
            ZipWriter zip;
            zip.folder("Synth.component/");
            ZipEntry& entry = zip.link("Synth.component/lib", target, method);
            if (tweak) {
                tweak(entry);
            }
            return zip.bytes();
        };
    };
    // A run of 3000 equal bytes deflates to a few dozen at most, so the stored size passes the
    // 4096 limit and the refusal has to come while inflating.
    const std::string deflatedBomb = rawDeflate(std::string(3000, 'a'));
    // The limits meet in neighbouring rows: a target of 1023 bytes passes and one of 1024 does
    // not. A stored size of 4097 is over its own limit, while 4000 is within it but asks for more
    // bytes than the file holds. Both give the same message.
    runTable({
        {"stored", link("Versions/Current", 0), std::int64_t{16}},
        {"deflated", link("Versions/Current", 8), std::int64_t{16}},
        {"empty target", link("", 0), std::int64_t{0}},
        {"size 1023", link(std::string(1023, 'v'), 0), std::int64_t{1023}},
        {"size 1024", link(std::string(1024, 'v'), 0), linkElsewhere},
        {"encrypted", link("Current", 0, [](ZipEntry& e) { e.flags = 1; }), linkElsewhere},
        {"absolute target", link("/Library/Frameworks", 0), linkElsewhere},
        {"backslash-rooted target", link("\\x", 8), linkElsewhere},
        {"parent inside the archive", link("../Synth.component", 0), linkElsewhere},
        {"parent in the middle", link("Versions/../Current", 0), linkElsewhere},
        {"method 12", link("Current", 12), linkCompression},
        {"stored size above 4096", link("Current", 0, [](ZipEntry& e) { e.compressedSize = 4097; }),
         unreadableLink},
        {"stored size beyond the data",
         link("Current", 0, [](ZipEntry& e) { e.compressedSize = 4000; }), unreadableLink},
        {"local header elsewhere", link("Current", 0, [](ZipEntry& e) { e.localHeaderOffset = 1; }),
         unreadableLink},
        {"local header offset past 2^63",
         link("Current", 0,
              [](ZipEntry& e) {
                  e.zip64 = true;
                  // This offset needs the ZIP64 field, as it does not fit in 32 bits. Read as a
                  // signed 64-bit number it would be negative, so it must be refused before it is
                  // used as a file position.
                  e.zip64LocalHeaderOffset = 0x8000000000000000ull;
              }),
         unreadableLink},
        {"inflates beyond 2048 bytes", link("x", 8, [&](ZipEntry& e) { e.data = deflatedBomb; }),
         std::string("Invalid or oversized metadata")},
    });
}

TEST_F(ZipInspection, RefusesEntriesBelowALinkInAnyLetterCase) {
    // The link target has 16 bytes and each file adds 1, which gives the totals of 16 and 17.
    // Without a file below it, the link is accepted, and so is a second entry with the link's own
    // name, since that is not beneath it.
    const auto archive = [](std::vector<std::string> names) {
        return [names] {
            ZipWriter zip;
            zip.link("Synth.framework/lib", "Versions/Current");
            for (const auto& name : names) {
                zip.file(name, "x");
            }
            return zip.bytes();
        };
    };
    std::string deep;
    // The prefix is 28000 bytes long. The longest name built from it is 28000 + 4 + 28000 + 1 =
    // 56005 bytes, which still fits the 16-bit name length.
    for (int i = 0; i < 14000; ++i) {
        deep += "d/";
    }
    runTable({
        {"link alone", archive({}), std::int64_t{16}},
        {"sibling with a longer name", archive({"Synth.framework/libx/a"}), std::int64_t{17}},
        {"the link's own name again", archive({"Synth.framework/lib"}), std::int64_t{17}},
        {"below the link", archive({"Synth.framework/lib/evil"}), throughLink},
        {"below the link in other case", archive({"synth.FRAMEWORK/LIB/x/y"}), throughLink},
        {"below the link with empty parts", archive({"Synth.framework//./lib/x"}), throughLink},
        {"entry before the link counts too",
         [] {
             ZipWriter zip;
             // The file precedes the link, so comparing an entry just with the links seen before
             // it would miss this. The order of the directory must not change the verdict.
             zip.file("Synth.framework/lib/evil", "x");
             zip.link("Synth.framework/lib", "Versions/Current");
             return zip.bytes();
         },
         throughLink},
        {"deep name below a deep link",
         [deep] {
             ZipWriter zip;
             zip.link(deep + "lnk", "x");
             zip.file(deep + "lnk/" + deep + "f", "");
             return zip.bytes();
         },
         throughLink},
        {"deep name beside a deep link",
         [deep] {
             ZipWriter zip;
             zip.link(deep + "lnk", "x");
             // The name shares all 14000 folders with the link and parts from it at the last
             // component, so nothing lies below the link. The total of 1 is the link's target "x".
             zip.file(deep + "other/" + deep + "f", "");
             return zip.bytes();
         },
         std::int64_t{1}},
    });
}

// A directory of several megabytes is read a piece at a time: headers that straddle the pieces,
// the longest possible header, and a link whose victim lies megabytes earlier are all seen.
TEST_F(ZipInspection, ReadsALargeDirectoryPieceByPiece) {
    const auto archive = [](bool withLink, std::string lastName) {
        return [withLink, lastName] {
            ZipWriter zip;
            // This is the first entry, and the link that turns it into a violation is added after
            // the filler. The reader must still know about it once its piece of the directory is
            // gone.
            zip.file("Synth.framework/lib/evil", "x");
            for (int i = 0; i < 60000; ++i) {
                zip.file("Filler/entry-" + std::to_string(i) + ".txt", "");
                // This holds for i = 0, 7000 and so on up to 56000, 9 times. With 2 bytes each, 1
                // byte in the first file and 4 in the last, the total is 1 + 18 + 4 = 23.
                if (i % 7000 == 0) {
                    ZipEntry& longest = zip.file("Filler/" + std::string(65000, 'n'), "ab");
                    // The block's own header takes 4 bytes, so 65531 bytes of data fill the extra
                    // field to its maximum of 65535. With the comment and name the whole central
                    // header comes to 46 + 65007 + 65535 + 65535 = 196123 bytes.
                    longest.centralExtra = extraBlock(0x7075, std::string(65531, 'e'));
                    longest.comment = std::string(65535, 'c');
                }
            }
            if (withLink) {
                zip.link("Synth.framework/lib", "Versions/Current");
            }
            zip.file(lastName, "tail");
            return zip.bytes();
        };
    };
    runTable({
        {"no link", archive(false, "Last.txt"), std::int64_t{1 + 9 * 2 + 4}},
        {"a link after megabytes of entries", archive(true, "Last.txt"), throughLink},
        {"an unsafe name at the very end", archive(false, "../Last.txt"), unsafePath},
    });
}

TEST_F(ZipInspection, RefusesSizesWhoseSumLeavesTheSigned64BitRange) {
    // The files are empty and the sizes are mere claims in the ZIP64 fields, so the totals come
    // from the directory and not from the data.
    const auto sizes = [](std::vector<std::uint64_t> values) {
        return [values] {
            ZipWriter zip;
            for (std::size_t i = 0; i < values.size(); ++i) {
                ZipEntry& e = zip.file("f" + std::to_string(i), "");
                e.zip64 = true;
                e.zip64UncompressedSize = values[i];
            }
            return zip.bytes();
        };
    };
    // Kept unsigned so that adding 1 gives 2^63 without signed overflow. That single value is
    // already too large for the total, even before anything is added to it.
    const std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    runTable({
        {"sum exactly the largest", sizes({largest - 1, 1}), std::int64_t(largest)},
        {"sum one beyond", sizes({largest, 1}), sizeOverflow},
        {"one size beyond", sizes({largest + 1}), sizeOverflow},
        {"largest unsigned", sizes({~0ull}), sizeOverflow},
    });
}

// The extractor writes every entry out of the bytes at its local header, so entries that share
// bytes are written again and again: a directory naming one stored archive hundreds of times
// multiplies it at every layer. Each entry's header and data must lie apart from every other's.
TEST_F(ZipInspection, RefusesEntriesThatShareBytes) {
    // The writer still stores a copy of the data for each name, but the directory entries all
    // point to the local header at offset 0. One name is an ordinary archive with a total of 4;
    // from two on, the ranges coincide.
    const auto fanOut = [](int names) {
        return [names] {
            ZipWriter zip;
            for (int i = 0; i < names; ++i) {
                zip.file("Layer " + std::to_string(i) + ".zip", "same").localHeaderOffset = 0;
            }
            return zip.bytes();
        };
    };
    // The second entry's header and data written inside the first one's data.
    const auto quoted = [] {
        ZipWriter inner;
        inner.file("b.pkg", "quoted");
        ZipLayout innerLayout;
        // Everything before the inner central directory is kept: a genuine local header, its name
        // and its data, 30 + 5 + 6 = 41 bytes.
        const std::string local = inner.bytes(&innerLayout).substr(0, innerLayout.directoryOffset);
        ZipWriter zip;
        zip.file("a.pkg", "xx" + local);
        // The offset skips the first entry's 30-byte header, its 5-byte name and the "xx". It
        // lands on a real local header with the right name and size, so checking the signature
        // there finds nothing wrong and only the overlap gives it away.
        zip.file("b.pkg", "quoted").localHeaderOffset = 30 + 5 + 2;
        return zip.bytes();
    };
    const auto swapped = [](bool overlapping) {
        return [overlapping] {
            ZipWriter zip;
            zip.file("a.pkg", "aaaa");
            zip.file("b.pkg", "bbbb");
            zip.file("c.pkg", "cccc");
            ZipLayout layout;
            (void)zip.bytes(&layout);
            // The first entry takes the third one's place. The third then goes to the first one's
            // place, which leaves three separate ranges in another order, or to the second one's,
            // which two entries then share. All data is 4 bytes long, so the sizes still fit after
            // the exchange.
            zip.entries()[0].localHeaderOffset =
                static_cast<std::uint32_t>(layout.localHeaderOffsets[2]);
            zip.entries()[2].localHeaderOffset =
                static_cast<std::uint32_t>(layout.localHeaderOffsets[overlapping ? 1 : 0]);
            return zip.bytes();
        };
    };
    // Patches the entries of an archive of "abc" and "de", given where the writer put them.
    const auto patched = [](std::function<void(std::vector<ZipEntry>&, const ZipLayout&)> patch) {
        return [patch] {
            ZipWriter zip;
            zip.file("a.pkg", "abc");
            zip.file("b.pkg", "de");
            ZipLayout layout;
            (void)zip.bytes(&layout);
            // The offsets from the trial build stay right for the second one, because the patches
            // change values in fixed-width fields and not the length of anything. In the rows
            // below, a compressed size one byte too large is enough to reach the next header or
            // the directory.
            patch(zip.entries(), layout);
            return zip.bytes();
        };
    };
    runTable({
        {"one entry", fanOut(1), std::int64_t{4}},
        {"two names for one entry", fanOut(2), oversizedDirectory},
        {"six hundred names for one entry", fanOut(600), oversizedDirectory},
        {"an entry inside another's data", quoted, oversizedDirectory},
        {"out of order, apart", swapped(false), std::int64_t{12}},
        {"out of order, one entry named twice", swapped(true), oversizedDirectory},
        {"as written", patched([](auto&, const ZipLayout&) {}), std::int64_t{5}},
        {"data running into the next entry",
         patched([](auto& entries, const ZipLayout&) { entries[0].compressedSize = 4; }),
         oversizedDirectory},
        {"data running into the central directory",
         patched([](auto& entries, const ZipLayout&) { entries[1].compressedSize = 3; }),
         oversizedDirectory},
        {"local header inside the central directory",
         patched([](auto& entries, const ZipLayout& l) {
             // The offset is within the file but at the first byte of the central directory, where
             // no entry's local data may begin.
             entries[1].localHeaderOffset = static_cast<std::uint32_t>(l.directoryOffset);
         }),
         oversizedDirectory},
        {"local header past the end of the file", patched([](auto& entries, const ZipLayout&) {
             entries[1].localHeaderOffset = 0x7FFFFFFF;
         }),
         oversizedDirectory},
        {"no local header where the directory says", patched([](auto& entries, const ZipLayout& l) {
             // One byte past the true header the signature no longer matches, so the entry is
             // refused even though the offset itself is in range.
             entries[1].localHeaderOffset = static_cast<std::uint32_t>(l.localHeaderOffsets[1] + 1);
         }),
         oversizedDirectory},
    });
}

TEST_F(ZipInspection, PassesPlatformErrorsThrough) {
    // A missing file and a folder in place of a file are faults of the system, not of the archive.
    // They must arrive as std::system_error so that callers can tell them from a PluginProblem.
    EXPECT_THROW(ArchiveScanner::inspectZip(mac_.tmp() / "missing.zip"), std::system_error);
    EXPECT_THROW(ArchiveScanner::inspectZip(mac_.tmp()), std::system_error);
}

TEST_F(ZipInspection, ReadsLinkTargetsAtTheirLocalHeader) {
    ZipWriter zip;
    zip.file("first", "0123456789");
    ZipEntry& entry = zip.link("lnk", "Versions/A", 8);
    // This extra field exists in the local header and moves the data further back. The reader has
    // to take the lengths from that header to find where the target starts.
    entry.localExtra = extraBlock(0x5455, "\x01\0\0\0\0");
    ZipLayout layout;
    const fs::path path = mac_.tmp() / "links.zip";
    const std::string bytes = zip.bytes(&layout);
    writeFile(path, bytes);
    vessik::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const std::string deflated = rawDeflate("Versions/A");
    EXPECT_EQ(
        ArchiveScanner::readZipLinkTarget(fd, layout.localHeaderOffsets[1], deflated.size(), 8),
        "Versions/A");
    // Stored bytes are decoded lossily: the first 10 bytes of the first entry's data.
    EXPECT_EQ(ArchiveScanner::readZipLinkTarget(fd, 0, 10, 0), "0123456789");
    ZipWriter bad;
    // The literal is split because a hex escape takes in all hex digits that follow, and the "b"
    // would become part of it.
    bad.link("lnk", std::string("a\xFF"
                                "b"));
    writeFile(path, bad.bytes());
    vessik::FileDescriptor reopened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // The byte 0xFF is not valid UTF-8 and is replaced by the three bytes of U+FFFD, so 3 stored
    // bytes become 5.
    EXPECT_EQ(ArchiveScanner::readZipLinkTarget(reopened, 0, 3, 0), "a\xEF\xBF\xBD"
                                                                    "b");
    // Zero stored bytes hold no complete deflate stream, so this is an error and not an empty
    // target.
    EXPECT_THROW(ArchiveScanner::readZipLinkTarget(reopened, 0, 0, 8), PluginProblem);
}

} // namespace
