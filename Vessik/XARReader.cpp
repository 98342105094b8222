/*
 * Reads the XML metadata out of a XAR package without unpacking the rest. readPackageMetadata
 * checks the fixed header, inflates the table of contents that follows it, then fetches each
 * Distribution or PackageInfo entry from the heap behind the table. Numbers taken from the file
 * are tested against limits before they size a buffer or form a file position. A malformed entry
 * ends the whole read with an exception, so a caller gets all the chosen documents or none.
 */
#include "Vessik/XARReader.hpp"

#include "Vessik/FileDescriptor.hpp"
#include "Vessik/PluginConstants.hpp"
#include "Vessik/PluginProblem.hpp"
#include "Vessik/ZlibCodec.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vessik::XARReader {
namespace {

constexpr std::size_t headerBytes = 28;
constexpr std::uint64_t maxMetadataBytes = PluginConstants::maxMetadataBytes;
// The limit for one entry does not bound their number, so the decoded entries of a package
// together may reach four times that limit.
constexpr std::uint64_t maxTotalMetadataBytes = 4 * maxMetadataBytes;

[[noreturn]] void throwErrno(int error) {
    throw std::system_error(error, std::generic_category());
}

// The package file, read at explicit positions; closed on every path out.
class PackageFile {
public:
    explicit PackageFile(const std::filesystem::path& path) {
        RegularFileOpen opened = openRegularFileForReading(path);
        // A folder, FIFO or device is no package; refusing it up front also means a FIFO can
        // never block the scan.
        if (opened.notRegular) {
            // The overload with an error code does not throw; if the path cannot be examined, the
            // answer is false and EINVAL is reported.
            std::error_code ignored;
            throwErrno(std::filesystem::is_directory(path, ignored) ? EISDIR : EINVAL);
        }
        if (!opened.fd)
            throwErrno(opened.error);
        fd_ = std::move(opened.fd);
        size_ = opened.size;
    }

    // Up to `count` bytes from `offset`; fewer only at the end of the file.
    std::string read(std::uint64_t offset, std::size_t count) const {
        // A header may announce more than the file holds; allocate only what can come back.
        if (offset >= size_)
            return {};
        // The test above keeps this subtraction from wrapping: with a size of 100 and an offset of
        // 90, a request for 28 bytes becomes 10.
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
        std::string bytes(count, '\0');
        std::size_t done = 0;
        // pread may deliver less than asked for, so the loop goes on from the bytes already
        // received.
        while (done < count) {
            ssize_t n = ::pread(fd_.get(), bytes.data() + done, count - done,
                                static_cast<off_t>(offset + done));
            // A signal that arrives before any data is no read error; the same range is asked for
            // again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwErrno(errno);
            // The file can have shrunk since its size was taken at opening. The short result lets
            // the caller report truncation.
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        return bytes;
    }

private:
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

std::uint16_t readBigEndianUInt16(std::string_view bytes, std::size_t offset) {
    // Without the casts, a byte of 0x80 or more could be sign-extended where char is signed, and
    // spoil the other half. The bytes 0x00 0x1C give 28. The caller must ensure that both bytes
    // exist.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) << 8 |
                                      static_cast<unsigned char>(bytes[offset + 1]));
}

// Decimal digits with an optional leading sign, nothing else; a negative value is returned as
// such so that the caller's unsigned limit test refuses it.
std::optional<std::int64_t> parseSigned(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 but ends
    // early and is refused. A second sign, as in "+-5", is refused as well.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (negative) {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1)
            return std::nullopt;
        // The negation is done unsigned because the magnitude of INT64_MIN, 2^63, has no positive
        // signed counterpart.
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// Same grammar as parseSigned but with the full unsigned range; "-0" is accepted as 0, while "-5"
// has no value.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

// A missing child and an empty one give the same result, so callers need a single test for both.
std::optional<std::string> childText(const XmlElement& element, std::string_view name) {
    std::optional<XmlElement> child = element.firstChild(name);
    if (!child)
        return std::nullopt;
    std::string text = child->text();
    if (text.empty())
        return std::nullopt;
    return text;
}

// An entry without an encoding element or without a style attribute counts as stored. The inflated
// size is limited here because the length in the table bounds only the compressed bytes.
std::string decodeEntry(const XmlElement& data, std::string raw) {
    std::optional<XmlElement> encoding = data.firstChild("encoding");
    if (!encoding)
        return raw;
    std::optional<std::string> style = encoding->attribute("style");
    if (!style || *style == "application/octet-stream")
        return raw;
    if (*style == "application/x-gzip")
        return ZlibCodec::decompress(raw, ZlibCodec::autoDetectWindowBits, maxMetadataBytes);
    // An empty style names no known encoding either; reading it as stored would parse
    // compressed bytes as XML.
    throw PluginProblem("Unsupported metadata compression");
}

} // namespace

// Each step shifts the earlier bytes up by eight bits, so the first byte ends as the highest: six
// zero bytes followed by 0x03 0xE8 give 1000. Eight bytes must exist from the offset on; nothing
// is checked here.
std::uint64_t readBigEndianUInt64(std::string_view bytes, std::size_t offset) {
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < 8; ++i)
        result = result << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return result;
}

std::vector<XmlDocument> readPackageMetadata(const std::filesystem::path& package) {
    PackageFile file(package);

    std::string header = file.read(0, headerBytes);
    // The size test must come first: the fields read below reach up to byte 15.
    if (header.size() < headerBytes || header.compare(0, 4, "xar!") != 0)
        throw PluginProblem("Unsupported package header");
    const std::uint16_t headerSize = readBigEndianUInt16(header, 4);
    const std::uint64_t tocLength = readBigEndianUInt64(header, 8);
    if (headerSize < headerBytes || tocLength == 0 || tocLength > maxMetadataBytes)
        throw PluginProblem("Unsupported package header");

    // The table starts where the header says it ends, which may lie beyond the 28 bytes read
    // above.
    std::string compressedToc = file.read(headerSize, static_cast<std::size_t>(tocLength));
    if (compressedToc.size() < tocLength)
        throw PluginProblem("Truncated package table of contents");
    XmlDocument toc = XmlDocument::parse(
        ZlibCodec::decompress(compressedToc, ZlibCodec::autoDetectWindowBits, maxMetadataBytes));
    // Frees the compressed copy before the entries are loaded, as it may be as large as the
    // metadata limit.
    compressedToc = std::string();

    // Entry offsets count from the heap, not from the start of the file: with a header of 28 bytes
    // and a table of 1000, offset 20 means file position 1048.
    const std::uint64_t heapStart = headerSize + tocLength;
    std::uint64_t decodedTotal = 0;
    std::vector<XmlDocument> documents;
    // The query matches file elements at any depth, so an entry inside a folder of the package is
    // found too.
    for (const XmlElement& node : toc.select("//file")) {
        std::optional<XmlElement> nameElement = node.firstChild("name");
        std::string name = nameElement ? nameElement->text() : std::string();
        if (name != "Distribution" && name != "PackageInfo")
            continue;
        std::optional<XmlElement> data = node.firstChild("data");
        if (!data)
            continue;

        std::optional<std::string> lengthText = childText(*data, "length");
        std::optional<std::string> offsetText = childText(*data, "offset");
        if (!lengthText || !offsetText)
            throw PluginProblem("Invalid metadata bounds");
        std::optional<std::int64_t> length = parseSigned(*lengthText);
        std::optional<std::uint64_t> offset = parseUnsigned(*offsetText);
        // The cast turns a negative length into a huge number: -5 becomes 2^64 - 5 and fails the
        // limit.
        if (!length || !offset || static_cast<std::uint64_t>(*length) > maxMetadataBytes)
            throw PluginProblem("Invalid metadata bounds");
        // Tested by subtraction, since the sum itself could wrap and point back into the header or
        // the table.
        if (*offset > UINT64_MAX - heapStart)
            throw PluginProblem("Invalid metadata bounds");

        const auto size = static_cast<std::size_t>(*length);
        std::string raw = file.read(*offset + heapStart, size);
        if (raw.size() < size)
            throw PluginProblem("Truncated metadata entry");
        std::string decoded = decodeEntry(*data, std::move(raw));
        // Counted after decoding, since a small compressed entry can grow, and before the XML
        // parser builds a tree from it.
        decodedTotal += decoded.size();
        if (decodedTotal > maxTotalMetadataBytes)
            throw PluginProblem("Too much package metadata");
        documents.push_back(XmlDocument::parse(decoded));
    }
    return documents;
}

} // namespace vessik::XARReader
