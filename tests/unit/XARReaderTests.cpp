/*
 * Builds XAR packages from specs, runs the package metadata reader on them, and checks which XML
 * documents come back or which error text is thrown. A typical test describes an archive, bends
 * one part of it, and passes it through the fixture, which writes it to disk and turns an
 * exception into a comparable string. Case tables start each case from a fresh spec, so one edit
 * cannot leak into the next. Where memory matters, the read runs in a forked child whose peak is
 * measured; where network access matters, a loopback listener records whether anyone connected.
 */
#include "Vessik/archive/XARReader.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/Sanitizers.hpp"
#include "tests/support/XarWriter.hpp"

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace bramlet::test;
using vessik::PluginProblem;
using vessik::XmlDocument;
using vessik::XmlParseError;
namespace XARReader = vessik::XARReader;
namespace fs = std::filesystem;

// The tests probe this limit for the compressed table of contents, for the inflated table and for
// a single inflated entry. Four entries of this size make up the 32 MiB allowed for a whole
// package.
constexpr std::size_t eightMiB = 8388608;

const std::string distribution = "<installer-gui-script minSpecVersion=\"2\"/>";
// The id goes in unescaped, so it must not contain quotes, ampersands or angle brackets.
std::string packageInfo(const std::string& id) {
    return "<pkg-info identifier=\"" + id + "\" version=\"1.0\"/>";
}

// Runs the reader on the archive and gives the thrown message, or "" when it returned.
struct Outcome {
    // Stays empty when the read throws, because it is assigned only after the reader has returned.
    std::vector<XmlDocument> documents;
    // The exception's whole text. Tests compare it exactly, so rewording a message in the reader
    // breaks them.
    std::string error;
};

// googletest builds a new fixture for each test, so files written by one test are not seen through
// the fixture of another.
class XARReaderTest : public ::testing::Test {
protected:
    // Without a name, specs written in the same test share the path Test.pkg. A returned path
    // therefore has to be read before the next write, as the loops below do.
    fs::path write(const XarSpec& spec, const std::string& name = "Test.pkg") {
        fs::path file = mac.tmp() / name;
        writeXar(file, spec);
        return file;
    }
    // Takes the bytes as they are, for inputs that are not a well-formed archive and so cannot
    // come from a spec.
    fs::path writeBytes(std::string_view bytes) {
        fs::path file = mac.tmp() / "Raw.pkg";
        writeFile(file, bytes);
        return file;
    }
    // Catches whatever derives from std::exception and keeps only its text. A test that cares
    // about the exception's type has to call the reader directly.
    static Outcome read(const fs::path& file) {
        Outcome outcome;
        try {
            outcome.documents = XARReader::readPackageMetadata(file);
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        return outcome;
    }
    Outcome read(const XarSpec& spec) { return read(write(spec)); }

    MacRoot mac;
};

XarSpec oneEntry(XarEntry entry) {
    XarSpec spec;
    spec.entries.push_back(std::move(entry));
    return spec;
}

XarSpec distributionOnly() {
    return oneEntry({.path = "Distribution", .content = distribution});
}

// Reduces each document to a short label, so that a whole result, order included, can be compared
// as one list. A root `<pkg-info identifier="a">` gives "pkg-info:a", while a root without an
// identifier gives just its name.
std::vector<std::string> roots(const std::vector<XmlDocument>& documents) {
    std::vector<std::string> names;
    for (const auto& document : documents) {
        std::string name = document.root().name();
        if (auto id = document.root().attribute("identifier"))
            name += ":" + *id;
        names.push_back(name);
    }
    return names;
}

// The last two entries show that names are matched whole and by case: "packageinfo" is left out,
// and "Distribution.xml" holds text that would fail to parse if it were taken.
TEST_F(XARReaderTest, ReadsDistributionAndEveryPackageInfoInTableOfContentsOrder) {
    XarSpec spec;
    spec.checksum = XarChecksum::sha1;
    spec.entries = {
        {.path = "Synth.pkg/Bom", .content = "bom", .encoding = XarEncoding::stored},
        {.path = "Synth.pkg/PackageInfo", .content = packageInfo("a")},
        {.path = "Synth.pkg/Payload", .content = "payload", .encoding = XarEncoding::stored},
        {.path = "Distribution", .content = distribution},
        {.path = "Effects.pkg/Scripts/preinstall", .content = "#!/bin/sh"},
        {.path = "Effects.pkg/PackageInfo", .content = packageInfo("b")},
        {.path = "Other.pkg/packageinfo", .content = packageInfo("ignored")},
        {.path = "Other.pkg/Distribution.xml", .content = "not xml"},
    };
    Outcome outcome = read(spec);
    ASSERT_EQ(outcome.error, "");
    // Synth.pkg's folder comes first in the table, so its PackageInfo precedes Distribution.
    EXPECT_EQ(roots(outcome.documents),
              (std::vector<std::string>{"pkg-info:a", "installer-gui-script", "pkg-info:b"}));
}

// Each identifier names the encoding of its entry, so a failed comparison shows which one was
// lost.
TEST_F(XARReaderTest, AcceptsEveryKnownEncodingAndTheMissingOne) {
    XarSpec spec;
    spec.entries = {
        {.path = "a/PackageInfo", .content = packageInfo("zlib"), .encoding = XarEncoding::gzip},
        {.path = "b/PackageInfo",
         .content = packageInfo("gzip"),
         .encoding = XarEncoding::gzipFrame},
        {.path = "c/PackageInfo",
         .content = packageInfo("stored"),
         .encoding = XarEncoding::stored},
        {.path = "d/PackageInfo", .content = packageInfo("none"), .encoding = XarEncoding::none},
        {.path = "e/PackageInfo",
         .content = packageInfo("nostyle"),
         .encoding = XarEncoding::none,
         .heapBytes = packageInfo("nostyle")},
    };
    // An `encoding` element without a style attribute reads the bytes as they are.
    spec.editToc = [](std::string xml) {
        // Finds the PackageInfo inside folder e by first finding the folder's own name, since the
        // four folders before it hold a PackageInfo too. The backwards search then relies on the
        // writer putting an entry's data element before its name.
        std::size_t at = xml.find("<name>PackageInfo</name>", xml.find("<name>e</name>"));
        // Six is the length of "<data>", so the empty element lands as the first child of the data
        // element.
        xml.insert(xml.rfind("<data>", at) + 6, "<encoding/>");
        return xml;
    };
    Outcome outcome = read(spec);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(roots(outcome.documents),
              (std::vector<std::string>{"pkg-info:zlib", "pkg-info:gzip", "pkg-info:stored",
                                        "pkg-info:none", "pkg-info:nostyle"}));
}

// Checks the reader against an archive from an independent tool, so that a mistake shared by the
// reader and the test writer cannot hide. The machine needs a bsdtar on its path that can write
// xar.
TEST_F(XARReaderTest, ReadsAnArchiveMadeByBsdtar) {
    fs::path dir = mac.tmp() / "src";
    writeFile(dir / "Distribution", distribution);
    writeFile(dir / "Synth.pkg/PackageInfo", packageInfo("bsdtar"));
    fs::path file = mac.tmp() / "bsdtar.pkg";
    // Changing into the source folder first keeps the stored paths relative, so the entries are
    // named "Distribution" and "Synth.pkg" rather than by their place in the temporary folder. The
    // single quotes let the paths contain spaces.
    std::string command = "cd '" + dir.string() + "' && bsdtar --format xar -cf '" + file.string() +
                          "' Distribution Synth.pkg";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Outcome outcome = read(file);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(roots(outcome.documents),
              (std::vector<std::string>{"installer-gui-script", "pkg-info:bsdtar"}));
}

// A package with nothing to report is a valid result, not an error: the list is empty and no
// exception is thrown.
TEST_F(XARReaderTest, AnArchiveWithoutMetadataEntriesGivesNothing) {
    Outcome outcome =
        read(oneEntry({.path = "Payload", .content = "x", .encoding = XarEncoding::stored}));
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.documents.empty());
}

// Calls the reader directly because the exception's type matters here, and the fixture's helper
// keeps only the text. Opening a FIFO for reading normally waits for a writer; none exists here,
// so a reader that opened it that way would hang the test.
TEST_F(XARReaderTest, MissingFolderOrFifoGivesAPlatformErrorWithoutBlocking) {
    fs::create_directories(mac.tmp() / "Folder.pkg");
    ASSERT_EQ(::mkfifo((mac.tmp() / "Fifo.pkg").c_str(), 0600), 0);
    for (const char* name : {"absent.pkg", "Folder.pkg", "Fifo.pkg"})
        EXPECT_THROW(XARReader::readPackageMetadata(mac.tmp() / name), std::system_error) << name;
}

// One edit to an otherwise valid spec and the exact message it must cause. An empty message means
// the read must succeed and give the one Distribution document.
struct HeaderCase {
    const char* what;
    std::function<void(XarSpec&)> edit;
    std::string error;
};

TEST_F(XARReaderTest, HeaderAndTableOfContentsLimits) {
    // Taken from the same spec that each case starts from, so a case that puts in its own
    // compressed table still describes the right heap.
    const std::string xml = buildXar(distributionOnly()).tocXml;
    const std::string zlibToc = zlibCompress(xml);
    // Some cases differ by very little on purpose. A table length of 8 MiB plus one byte is
    // refused from the header alone, while exactly 8 MiB is accepted. A stream cut after its first
    // two bytes gets a different message from one cut halfway, and losing only the last two bytes
    // is still an error although the XML itself is complete by then.
    std::vector<HeaderCase> cases = {
        {"wrong magic", [](XarSpec& s) { s.magic = "xaR!"; }, "Unsupported package header"},
        {"header size 27", [](XarSpec& s) { s.headerSize = 27; }, "Unsupported package header"},
        {"header size 64 skips 36 bytes", [](XarSpec& s) { s.headerSize = 64; }, ""},
        {"toc length 0", [](XarSpec& s) { s.tocCompressedLength = 0; },
         "Unsupported package header"},
        {"toc length above 8 MiB", [](XarSpec& s) { s.tocCompressedLength = eightMiB + 1; },
         "Unsupported package header"},
        {"toc length of exactly 8 MiB",
         [&](XarSpec& s) {
             // The filler brings the compressed table to exactly 8,388,608 bytes. The read still
             // succeeds, so bytes after the end of the compressed stream are ignored.
             s.compressedToc = zlibToc + std::string(eightMiB - zlibToc.size(), 'j');
         },
         ""},
        {"toc longer than the file",
         [&](XarSpec& s) { s.tocCompressedLength = zlibToc.size() + 100; },
         "Truncated package table of contents"},
        {"gzip-framed toc", [](XarSpec& s) { s.tocCompression = XarTocCompression::gzipFrame; },
         ""},
        {"uncompressed toc", [](XarSpec& s) { s.tocCompression = XarTocCompression::none; },
         "Invalid or corrupt compressed metadata (-3)"},
        {"toc cut after the stream header",
         [&](XarSpec& s) { s.compressedToc = zlibToc.substr(0, 2); },
         "Truncated compressed metadata"},
        {"toc cut inside the stream",
         [&](XarSpec& s) { s.compressedToc = zlibToc.substr(0, zlibToc.size() / 2); },
         "Invalid or corrupt compressed metadata (-5)"},
        {"toc missing only its checksum trailer",
         [&](XarSpec& s) { s.compressedToc = zlibToc.substr(0, zlibToc.size() - 2); },
         "Invalid or corrupt compressed metadata (-5)"},
        {"toc inflating past 8 MiB",
         [](XarSpec& s) { s.tocExtra = "<!--" + std::string(eightMiB, ' ') + "-->"; },
         "Invalid or oversized metadata"},
        {"toc that is not XML", [](XarSpec& s) { s.editToc = [](std::string) { return "<a>"; }; },
         "Line 1: Premature end of data in tag a line 1"},
    };
    for (const HeaderCase& c : cases) {
        // A new spec for each case, because the edit changes it in place.
        XarSpec spec = distributionOnly();
        c.edit(spec);
        Outcome outcome = read(spec);
        EXPECT_EQ(outcome.error, c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(outcome.documents.size(), 1u) << c.what;
        }
    }
}

// An empty file, two files shorter than the 28-byte header, and two that are long enough but begin
// with other bytes. All five must give the same message, so a short file is not reported as a
// truncated one.
TEST_F(XARReaderTest, ShortOrForeignFilesAreUnsupportedHeaders) {
    std::string valid = buildXar(distributionOnly()).bytes;
    for (std::string bytes : {std::string(), valid.substr(0, 20), valid.substr(0, 27),
                              std::string("PK\x03\x04") + std::string(60, '\0'),
                              std::string("koly") + std::string(508, '\0')}) {
        // The five inputs have different lengths (0, 20, 27, 64 and 512), so the length is enough
        // to tell which one failed.
        EXPECT_EQ(read(writeBytes(bytes)).error, "Unsupported package header") << bytes.size();
    }
}

// Like the header cases, but the edit is applied to the Distribution entry. The text "skipped" is
// a marker rather than a message: it means the entry is passed over and the rest of the package is
// still read.
struct EntryCase {
    const char* what;
    std::function<void(XarEntry&)> edit;
    std::string error;
};

// Covers how lengths and offsets are parsed, how they are checked against the file, and how the
// encoding style is matched. Numbers may carry a plus sign but no trailing space, minus sign or
// hexadecimal prefix, and the style must match exactly, case included.
TEST_F(XARReaderTest, EntryBoundsAndEncodings) {
    // The two largest offsets fail for different reasons. 18446744073709551615 is the highest
    // 64-bit value, so it parses but wraps once the heap start is added; one more no longer fits
    // in 64 bits at all. An offset of 1000000 is a usable number that merely lies beyond the end,
    // so it is reported as truncation instead of bad bounds.
    std::vector<EntryCase> cases = {
        {"length with a trailing space", [](XarEntry& e) { e.lengthText = "40 "; },
         "Invalid metadata bounds"},
        {"negative length", [](XarEntry& e) { e.lengthText = "-1"; }, "Invalid metadata bounds"},
        {"length above 8 MiB", [](XarEntry& e) { e.lengthText = "8388609"; },
         "Invalid metadata bounds"},
        {"empty length", [](XarEntry& e) { e.lengthText = ""; }, "Invalid metadata bounds"},
        {"missing length", [](XarEntry& e) { e.omitLength = true; }, "Invalid metadata bounds"},
        {"offset not a number", [](XarEntry& e) { e.offsetText = "0x10"; },
         "Invalid metadata bounds"},
        {"missing offset", [](XarEntry& e) { e.omitOffset = true; }, "Invalid metadata bounds"},
        {"offset overflowing with the heap start",
         [](XarEntry& e) { e.offsetText = "18446744073709551615"; }, "Invalid metadata bounds"},
        {"offset beyond 64 bits", [](XarEntry& e) { e.offsetText = "18446744073709551616"; },
         "Invalid metadata bounds"},
        {"offset past the end of the file", [](XarEntry& e) { e.offsetText = "1000000"; },
         "Truncated metadata entry"},
        {"length past the end of the file",
         [](XarEntry& e) {
             e.encoding = XarEncoding::stored;
             e.lengthText = "1000";
         },
         "Truncated metadata entry"},
        {"signed length and offset",
         [](XarEntry& e) {
             e.encoding = XarEncoding::stored;
             e.lengthText = "+" + std::to_string(e.content.size());
             e.offsetText = "+0";
         },
         ""},
        {"unknown compression", [](XarEntry& e) { e.style = "application/x-bzip2"; },
         "Unsupported metadata compression"},
        {"empty compression style", [](XarEntry& e) { e.style = ""; },
         "Unsupported metadata compression"},
        {"style differing in case", [](XarEntry& e) { e.style = "application/X-gzip"; },
         "Unsupported metadata compression"},
        {"gzip style on stored bytes", [](XarEntry& e) { e.heapBytes = e.content; },
         "Invalid or corrupt compressed metadata (-3)"},
        {"entry inflating past 8 MiB",
         [](XarEntry& e) { e.content = "<a>" + std::string(eightMiB, ' ') + "</a>"; },
         "Invalid or oversized metadata"},
        {"entry that is not XML", [](XarEntry& e) { e.content = "<installer-gui-script>"; },
         "Line 1: Premature end of data in tag installer-gui-script line 1"},
        {"entry without data is skipped", [](XarEntry& e) { e.omitData = true; }, "skipped"},
    };
    for (const EntryCase& c : cases) {
        XarEntry entry{.path = "Distribution", .content = distribution};
        c.edit(entry);
        XarSpec spec = oneEntry(entry);
        // A fine PackageInfo after the faulty entry never rescues the package.
        spec.entries.push_back({.path = "Synth.pkg/PackageInfo", .content = packageInfo("a")});
        Outcome outcome = read(spec);
        // With the Distribution entry passed over, only the PackageInfo added after it remains.
        if (c.error == "skipped") {
            EXPECT_EQ(roots(outcome.documents), std::vector<std::string>{"pkg-info:a"}) << c.what;
            continue;
        }
        EXPECT_EQ(outcome.error, c.error) << c.what;
        if (c.error.empty()) {
            // Both the edited Distribution and the PackageInfo after it must come back.
            EXPECT_EQ(outcome.documents.size(), 2u) << c.what;
        }
    }
}

TEST_F(XARReaderTest, DecodedEntriesMayTotalThirtyTwoMiBButNoMore) {
    // The two tags take 10 and 11 characters, so 21 fewer spaces make the document exactly 8 MiB,
    // the most a single entry may inflate to.
    const std::string big = "<pkg-info>" + std::string(eightMiB - 21, ' ') + "</pkg-info>";
    ASSERT_EQ(big.size(), eightMiB);
    XarSpec spec;
    for (int i = 0; i < 4; ++i)
        spec.entries.push_back({.path = "p" + std::to_string(i) + "/PackageInfo", .content = big});
    // Four times 8,388,608 is 33,554,432 bytes, exactly the 32 MiB total, which is still allowed.
    Outcome four = read(spec);
    EXPECT_EQ(four.error, "");
    EXPECT_EQ(four.documents.size(), 4u);

    // Four more bytes bring the total to 33,554,436. Each entry is within its own limit, so only
    // the package total can refuse this.
    spec.entries.push_back({.path = "Distribution", .content = "<a/>"});
    EXPECT_EQ(read(spec).error, "Too much package metadata");
}

// 100 MiB in normal builds. AddressSanitizer's own bookkeeping adds a lot of resident memory, so
// under it the bound is lifted and only the error texts are really checked.
constexpr long memoryBound =
    addressSanitizer ? std::numeric_limits<long>::max() : 100l << 20; // bytes

// The read in a child process: its outcome, and the child's peak resident memory in bytes.
struct MeasuredRead {
    std::string error;
    long peakBytes = 0;
};
// A process's peak resident memory does not go down again, so measuring in the test process would
// mix in earlier tests. A child has its own peak, but it starts with the parent's pages, so large
// data held by the caller counts against the bound too.
MeasuredRead readInChild(const fs::path& file) {
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    // The child must end here through _exit. If it returned, it would go on running the remaining
    // tests as a second copy of the program, and a normal exit would flush output buffers
    // inherited from the parent.
    if (child == 0) {
        ::close(channel[0]);
        std::string error;
        try {
            XARReader::readPackageMetadata(file);
        } catch (const std::exception& e) {
            error = e.what();
        }
        (void)!::write(channel[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    MeasuredRead measured;
    char buffer[4096];
    // The loop ends when read returns 0, which happens only once no process holds the write end.
    // That is why the parent closes its own copy first; otherwise it would wait for itself.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        measured.error.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    // Waiting comes after the pipe is drained, so a child with a long message cannot block on a
    // full pipe while the parent waits for it to exit. wait4 reports the usage of this child
    // alone.
    EXPECT_EQ(::wait4(child, &status, 0, &usage), child);
    // ru_maxrss is given in kilobytes on Linux.
    measured.peakBytes = usage.ru_maxrss * 1024;
    return measured;
}

// One entity of 8 KB referenced twenty thousand times (160 MB once expanded, from a few KB of
// compressed metadata), in the table of contents, in element text and in attribute values. No
// entity is ever expanded: a document that declares one is malformed metadata, refused while its
// declarations are read, before any reference is.
TEST_F(XARReaderTest, EntitiesAreNeverExpandedAndTheReadStaysSmall) {
    const std::string declaration =
        "<!DOCTYPE x [<!ENTITY e \"" + std::string(8192, 'e') + "\">]>\n";
    std::string references;
    for (int i = 0; i < 20000; ++i)
        references += "&e;";

    XarSpec inToc = distributionOnly();
    inToc.tocPrologue = declaration;
    inToc.tocExtra = "<file><name>" + references + "</name></file>";
    XarSpec inText = oneEntry({.path = "Distribution",
                               .content = declaration + "<installer-gui-script><title>" +
                                          references + "</title></installer-gui-script>"});
    XarSpec inAttribute =
        oneEntry({.path = "Synth.pkg/PackageInfo",
                  .content = declaration + "<pkg-info identifier=\"" + references + "\"/>"});
    // The declaration of e is itself hidden in a parameter entity, so it would only appear once
    // that entity was expanded.
    XarSpec parameterEntity =
        oneEntry({.path = "Distribution",
                  .content = "<!DOCTYPE x [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><x/>"});
    // Fully expanded, l1 is ten times "lol", just 30 characters. The refusal therefore has to come
    // from the declaration and not from a limit on size.
    XarSpec nested = distributionOnly();
    nested.tocPrologue = "<!DOCTYPE xar [\n <!ENTITY l0 \"lol\">\n <!ENTITY l1 "
                         "\"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">\n]>\n";
    nested.tocExtra = "<file><name>&l1;</name></file>";
    // Holds pointers so that the large specs are not copied into the list.
    const std::pair<const char*, XarSpec*> cases[] = {
        {"table of contents", &inToc},     {"element text", &inText},
        {"attribute value", &inAttribute}, {"parameter entity", &parameterEntity},
        {"nested references", &nested},
    };
    ::testing::internal::CaptureStderr();
    for (const auto& [label, spec] : cases) {
        const fs::path file = write(*spec);
        // Confirms that the input really is small, so a high peak could only come from expansion.
        ASSERT_LT(fs::file_size(file), 300000u) << label;
        const MeasuredRead measured = readInChild(file);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. The line number differs between the cases and is left open.
        EXPECT_EQ(measured.error.rfind("Line ", 0), 0u) << label << ": " << measured.error;
        EXPECT_NE(measured.error.find("Entity declarations are not allowed in package metadata"),
                  std::string::npos)
            << label << ": " << measured.error;
        EXPECT_LT(measured.peakBytes, memoryBound) << label;
    }
    // The children inherit the redirected stderr, so this also covers anything printed while they
    // were parsing.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Without entities a document still costs its nodes: a tree takes a hundred bytes and more for
// each, so the nodes of one package's documents together, each document counting for some more,
// are bounded. Each case is a few KB of compressed metadata that the trees would make hundreds of
// megabytes of.
TEST_F(XARReaderTest, TheNodesOfAPackagesDocumentsAreBounded) {
    // A million of these take 4,000,000 bytes and the million file elements below take 7,000,000.
    // Both are under 8 MiB, so the size limits cannot be what stops these cases.
    std::string elements;
    for (int i = 0; i < 1000000; ++i)
        elements += "<a/>";
    std::string files;
    for (int i = 0; i < 1000000; ++i)
        files += "<file/>";
    XarSpec manyElements = oneEntry(
        {.path = "Synth.pkg/PackageInfo", .content = "<pkg-info>" + elements + "</pkg-info>"});
    // Streamed, a table of contents keeps only the entries that can be read; read as a tree (it
    // has a document type declaration), it is bounded by the node budget.
    XarSpec manyFilesTree = distributionOnly();
    manyFilesTree.tocExtra = files;
    manyFilesTree.tocPrologue = "<!DOCTYPE xar>\n";
    // 1,600 small documents, all read from the same heap bytes.
    XarSpec manyDocuments = distributionOnly();
    // Repeats the only file element 1,600 times. The copies keep the same offset and length, so
    // they all point at one piece of the heap. Decoded, they come to 1,600 times 42, or 67,200
    // bytes, far below the 32 MiB total.
    manyDocuments.editToc = [](std::string xml) {
        const std::size_t start = xml.find("<file id=\"1\">");
        const std::size_t end = xml.find("</file>", start) + 7;
        const std::string entry = xml.substr(start, end - start);
        std::string copies;
        for (int i = 0; i < 1600; ++i)
            copies += entry;
        return xml.replace(start, end - start, copies);
    };
    const std::pair<const char*, XarSpec*> cases[] = {
        {"a million elements in one document", &manyElements},
        {"a million files in a table of contents read as a tree", &manyFilesTree},
        {"1,600 documents", &manyDocuments},
    };
    for (const auto& [label, spec] : cases) {
        const fs::path file = write(*spec);
        ASSERT_LT(fs::file_size(file), 100000u) << label;
        const MeasuredRead measured = readInChild(file);
        // Looks for the text anywhere in the message, so a prefix such as a line number does not
        // matter here.
        EXPECT_NE(measured.error.find("Too much package metadata"), std::string::npos)
            << label << ": " << measured.error;
        EXPECT_LT(measured.peakBytes, memoryBound) << label;
    }

    // The documents' own charge, not their nodes or the table's, stops the 1,600 small ones.
    EXPECT_EQ(read(manyDocuments).error, "Too much package metadata");

    // The same million files streamed are read, holding none of them.
    XarSpec manyFiles = distributionOnly();
    // The same elements as in the tree case but without the document type declaration, which is
    // what makes the reader stream the table.
    manyFiles.tocExtra = files;
    const MeasuredRead streamed = readInChild(write(manyFiles));
    EXPECT_EQ(streamed.error, "");
    EXPECT_LT(streamed.peakBytes, memoryBound);

    // Real metadata is far below the bound: a thousand bundles with their attributes.
    std::string bundles;
    // Each bundle costs an element and three attributes, so this also shows that ordinary
    // attributes do not use up the budget.
    for (int i = 0; i < 1000; ++i)
        bundles += "<bundle id=\"com.maker.b" + std::to_string(i) +
                   "\" path=\"./B.vst3\" CFBundleShortVersionString=\"1.0\"/>\n";
    EXPECT_EQ(read(oneEntry({.path = "Synth.pkg/PackageInfo",
                             .content = "<pkg-info>" + bundles + "</pkg-info>"}))
                  .error,
              "");
}

// A loopback listener that notes and drops every connection, so that a parser that does fetch
// fails the test at once instead of waiting for an answer.
class Listener {
public:
    // The order matters. The port is left at 0, so binding lets the system choose a free one, and
    // only afterwards can getsockname tell which it was. The thread starts last because it uses
    // the descriptor right away.
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                // Waits at most 20 milliseconds at a time, so the thread notices the stop flag
                // even if nobody ever connects.
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    ::close(::accept(fd_, nullptr, nullptr));
                    contacted_ = true;
                }
            }
        });
    }
    // The thread has to be joined before the descriptor is closed, or it could go on polling a
    // number that no longer belongs to this socket.
    ~Listener() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    bool contacted() const { return contacted_; }

private:
    int fd_ = -1;
    // Stays 0 when no socket could be opened, which the test checks before building a URL from it.
    int port_ = 0;
    // Both flags are shared between the listener's thread and the test's thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::atomic<bool> contacted_{false};
    std::thread thread_;
};

TEST_F(XARReaderTest, ExternalEntitiesAndDtdsAreNeverFetched) {
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    // Were the local entity loaded, the TOC would name a Distribution entry that is read.
    writeFile(mac.tmp() / "name.txt", "Distribution");
    // Were this file loaded through the parameter entity, it would declare `remote` as an external
    // entity pointing at the listener, and resolving it would show up as a connection.
    writeFile(mac.tmp() / "defaults.dtd", "<!ENTITY remote SYSTEM \"" + url + "/entity\">");
    // Gives a table edit that puts an entity reference in the entry's name. The inner function
    // keeps its own copy of the reference, since it runs long after this call has returned.
    const auto naming = [](std::string reference) {
        return [reference](std::string xml) {
            std::size_t at = xml.find("<name>placeholder</name>");
            // 24 is the length of "<name>placeholder</name>".
            return xml.replace(at, 24, "<name>" + reference + "</name>");
        };
    };
    // An external subset is never loaded, so a reference it might declare names nothing.
    XarSpec subsetOnly;
    subsetOnly.entries = {{.path = "placeholder", .content = distribution}};
    subsetOnly.tocPrologue = "<!DOCTYPE xar SYSTEM \"" + url + "/xar.dtd\">\n";
    subsetOnly.editToc = naming("&remote;");
    // Declarations of external entities are refused before anything could be fetched.
    XarSpec declared = subsetOnly;
    declared.tocPrologue = "<!DOCTYPE xar SYSTEM \"" + url +
                           "/xar.dtd\" [\n"
                           " <!ENTITY % dtd SYSTEM \"file://" +
                           (mac.tmp() / "defaults.dtd").string() +
                           "\">\n %dtd;\n"
                           " <!ENTITY local SYSTEM \"file://" +
                           (mac.tmp() / "name.txt").string() + "\">\n]>\n";
    declared.editToc = naming("&local;&remote;");

    ::testing::internal::CaptureStderr();
    Outcome outcome = read(subsetOnly);
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.documents.empty());
    EXPECT_EQ(read(declared).error,
              "Line 3: Entity declarations are not allowed in package metadata");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(listener.contacted());
}

// Large tables of contents are streamed; one with a document type declaration is read as a tree
// instead. Both must take the same entries in the same order, so each case runs both ways.
TEST_F(XARReaderTest, StreamedAndTreeReadingsOfTheTableOfContentsAgree) {
    const std::string a = "<a/>"; // heap offset 0
    const std::string b = "<b/>"; // heap offset 4
    const std::string at0 = "<data><length>4</length><offset>0</offset></data>";
    const std::string at4 = "<data><length>4</length><offset>4</offset></data>";
    struct Case {
        const char* what;
        std::string body;
        // Root names in the expected order. An "a" means the heap bytes at offset 0 were read, a
        // "b" those at offset 4.
        std::vector<std::string> roots;
        std::string error;
    };
    // A name is all the text inside the element, nested elements included, so "Package", "In" and
    // "fo" join to PackageInfo. By the same rule, the file nested in a name spoils the outer one,
    // which becomes "DistriPackageInfo44bution", and only b is read. Order follows the opening
    // tags: a child that closes first still comes after its parent, giving a, then b. Leading
    // zeros are ignored however many there are, while 70 digits of 1 are out of range.
    std::vector<Case> cases = {
        {"name split by CDATA",
         "<file><name>Distri<![CDATA[bu]]>tion</name>" + at0 + "</file>",
         {"a"},
         ""},
        {"name text across a nested element",
         "<file><name>Package<i>In</i>fo</name>" + at4 + "</file>",
         {"b"},
         ""},
        {"only the first name counts",
         "<file><name>Payload</name><name>Distribution</name>" + at0 + "</file>",
         {},
         ""},
        {"only the first data counts",
         "<file><name>Distribution</name>" + at0 + "<data><length>x</length></data></file>",
         {"a"},
         ""},
        {"only direct children of data count",
         "<file><name>Distribution</name><data><x><length>99</length></x><length>4</length>"
         "<offset>0</offset></data></file>",
         {"a"},
         ""},
        {"a grandchild name does not name the file",
         "<file><x><name>Distribution</name></x>" + at0 + "</file>",
         {},
         ""},
        {"outer file before the file nested in its name",
         "<file><name>Distri<file><name>PackageInfo</name>" + at4 + "</file>bution</name>" + at0 +
             "</file>",
         {"b"},
         ""},
        {"outer file before its earlier-closing child",
         "<file><file><name>PackageInfo</name>" + at4 + "</file><name>Distribution</name>" + at0 +
             "</file>",
         {"a", "b"},
         ""},
        {"character references in the style",
         "<file><name>Distribution</name><data><length>4</length><offset>0</offset>"
         "<encoding style=\"application/octet&#45;stream\"/></data></file>",
         {"a"},
         ""},
        {"an escaped ampersand in the style",
         "<file><name>Distribution</name><data><length>4</length><offset>0</offset>"
         "<encoding style=\"application/octet-stream&amp;\"/></data></file>",
         {},
         "Unsupported metadata compression"},
        {"files in a namespace are not selected",
         "<file xmlns=\"urn:x\"><name>Distribution</name>" + at0 + "</file>",
         {},
         ""},
        {"a name too long for any entry",
         "<file><name>Distribution" + std::string(100, ' ') + "</name>" + at0 + "</file>",
         {},
         ""},
        {"leading zeros however many",
         "<file><name>Distribution</name><data><length>+" + std::string(80, '0') +
             "4</length><offset>" + std::string(70, '0') + "</offset></data></file>",
         {"a"},
         ""},
        {"a number with too many digits",
         "<file><name>Distribution</name><data><length>4</length><offset>" + std::string(70, '1') +
             "</offset></data></file>",
         {},
         "Invalid metadata bounds"},
        {"empty offset element",
         "<file><name>Distribution</name><data><length>4</length><offset/></data></file>",
         {},
         "Invalid metadata bounds"},
    };
    for (const Case& c : cases) {
        // Without the prologue the table is streamed, and with the declaration it is read as a
        // tree. Both must give the same error and the same roots.
        for (const std::string prologue : {"", "<!DOCTYPE xar>\n"}) {
            XarSpec spec;
            // These entries only fill the heap, four bytes each. The edit below throws away the
            // generated table, so their names never reach the reader.
            spec.entries = {{.path = "heap-a", .content = a, .encoding = XarEncoding::stored},
                            {.path = "heap-b", .content = b, .encoding = XarEncoding::stored}};
            spec.editToc = [&](std::string) {
                return "<?xml version=\"1.0\"?>\n" + prologue + "<xar><toc>" + c.body +
                       "</toc></xar>";
            };
            Outcome outcome = read(spec);
            EXPECT_EQ(outcome.error, c.error) << c.what << " / " << prologue;
            EXPECT_EQ(roots(outcome.documents), c.roots) << c.what << " / " << prologue;
        }
    }
}

// The second read ends exactly on the last of the nine bytes. Its 0xff must be treated as
// unsigned: a sign-extended byte would overwrite the higher bytes of the result.
TEST(XARReaderBigEndian, ReadsEightBytesMostSignificantFirst) {
    const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08\xff", 9);
    EXPECT_EQ(XARReader::readBigEndianUInt64(bytes, 0), 0x0102030405060708u);
    EXPECT_EQ(XARReader::readBigEndianUInt64(bytes, 1), 0x02030405060708ffu);
}

} // namespace
