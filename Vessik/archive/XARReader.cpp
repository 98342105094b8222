#include "Vessik/archive/XARReader.hpp"

#include "Vessik/base/ByteOrder.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/ZlibCodec.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace vessik::XARReader {
namespace {

constexpr std::size_t headerBytes = 28;
constexpr std::uint64_t maxMetadataBytes = PluginConstants::maxMetadataBytes;
constexpr std::uint64_t maxTotalMetadataBytes = 4 * maxMetadataBytes;
// The nodes that the trees of one package's documents may have together, each document also
// costing documentNodes for what it holds besides its nodes (some 6 KB). At a hundred to a few
// hundred bytes a node, the trees stay a few tens of megabytes whatever the documents say; real
// metadata has a few thousand nodes at most. A table of contents read as a tree has a budget of its
// own.
constexpr std::size_t maxMetadataNodes = 100000;
constexpr std::size_t documentNodes = 64;
// More entries than this can never all become documents: the one after the last that could
// fails, so later ones are never reached.
constexpr std::size_t maxReadableEntries = maxMetadataNodes / documentNodes + 1;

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
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
        std::string bytes(count, '\0');
        std::size_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(fd_.get(), bytes.data() + done, count - done,
                                static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwErrno(errno);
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

// Decimal digits with an optional leading sign, nothing else.
struct SignedDecimal {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

std::optional<SignedDecimal> parseSignedDecimal(std::string_view text) {
    SignedDecimal decimal;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        decimal.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), decimal.magnitude);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return decimal;
}

// A negative value is returned as such so that the caller's unsigned limit test refuses it.
std::optional<std::int64_t> parseSigned(std::string_view text) {
    const std::optional<SignedDecimal> decimal = parseSignedDecimal(text);
    if (!decimal)
        return std::nullopt;
    const std::uint64_t magnitude = decimal->magnitude;
    if (decimal->negative) {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1)
            return std::nullopt;
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// "-0" is zero; any other negative value is refused.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    const std::optional<SignedDecimal> decimal = parseSignedDecimal(text);
    if (!decimal || (decimal->negative && decimal->magnitude != 0))
        return std::nullopt;
    return decimal->magnitude;
}

// What the reader uses of one `file` element: the text of its first `name` child, and of its
// first `data` child the texts of the first `length` and `offset` children and the style of the
// first `encoding` child.
struct TocEntry {
    std::string name;
    bool hasData = false;
    std::optional<std::string> length;
    std::optional<std::string> offset;
    bool hasEncoding = false;
    std::optional<std::string> style;
};

// Of an element's text only what can still decide something is kept: at most this much, after
// leading zeros of a number are dropped. A longer name is no accepted one and a longer number has
// more than 64 bits, so the decisions stay the same, while nested hostile elements cannot
// multiply the memory held.
constexpr std::size_t keptTextBytes = 64;

// "+0004" reads as "+4" and "000" as "0": the same number, and no other text changes meaning
// (accepted names start with a letter).
void dropRedundantZeros(std::string& text) {
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::size_t zeros = 0;
    while (sign + zeros < text.size() && text[sign + zeros] == '0')
        ++zeros;
    if (zeros == 0)
        return;
    if (sign + zeros == text.size())
        text.erase(sign, zeros - 1);
    else if (text[sign + zeros] >= '0' && text[sign + zeros] <= '9')
        text.erase(sign, zeros);
}

void appendKept(std::string& text, std::string_view piece) {
    while (!piece.empty() && text.size() <= keptTextBytes) {
        const std::size_t room = std::min(piece.size(), keptTextBytes + 1 - text.size());
        text.append(piece.substr(0, room));
        piece.remove_prefix(room);
        dropRedundantZeros(text);
    }
}

std::string kept(std::string_view text) {
    std::string result;
    appendKept(result, text);
    return result;
}

// The entries of a table of contents in one streaming pass, in the order in which the `file`
// elements start: the document order in which "//file" selects them.
class TocScanner final : public XmlStreamHandler {
public:
    std::vector<TocEntry> entries;

    void startElement(std::string_view name, std::string_view namespaceUri,
                      const XmlStreamAttributes& attributes) override {
        Frame frame;
        if (!frames_.empty()) {
            Frame& parent = frames_.back();
            if (parent.role == Role::file) {
                TocEntry& entry = entries[parent.entry];
                if (name == "name" && !parent.sawName) {
                    parent.sawName = true;
                    frame = {Role::name, parent.entry};
                } else if (name == "data" && !entry.hasData) {
                    entry.hasData = true;
                    frame = {Role::data, parent.entry};
                }
            } else if (parent.role == Role::data) {
                TocEntry& entry = entries[parent.entry];
                if (name == "length" && !entry.length) {
                    entry.length.emplace();
                    frame = {Role::length, parent.entry};
                } else if (name == "offset" && !entry.offset) {
                    entry.offset.emplace();
                    frame = {Role::offset, parent.entry};
                } else if (name == "encoding" && !entry.hasEncoding) {
                    entry.hasEncoding = true;
                    entry.style = attributes("style");
                }
            }
        }
        // "//file" selects `file` elements in no namespace; children go by qualified name.
        if (name == "file" && namespaceUri.empty()) {
            frame = {Role::file, entries.size()};
            entries.emplace_back();
        }
        if (captures(frame.role))
            captures_.push_back(frame);
        frames_.push_back(frame);
    }

    void endElement() override {
        const Frame ended = frames_.back();
        if (captures(ended.role))
            captures_.pop_back();
        frames_.pop_back();
        if (ended.role == Role::file)
            settle(ended.entry);
    }

    // Text counts for every capturing element it lies in: a name's text includes the text of
    // elements nested in it.
    void text(std::string_view characters) override {
        for (const Frame& capture : captures_) {
            TocEntry& entry = entries[capture.entry];
            appendKept(capture.role == Role::name     ? entry.name
                       : capture.role == Role::length ? *entry.length
                                                      : *entry.offset,
                       characters);
        }
    }

private:
    // A finished entry that will never be read (not a metadata entry, no data, or beyond those
    // that can be read) is dropped, so that a table of a million files holds none of them. Only
    // the last entry can go: one that precedes a kept entry of a nested file stays, skipped later.
    void settle(std::size_t index) {
        const TocEntry& entry = entries[index];
        const bool readable =
            entry.hasData && (entry.name == "Distribution" || entry.name == "PackageInfo");
        if (readable && readable_ < maxReadableEntries) {
            ++readable_;
            return;
        }
        if (index + 1 == entries.size())
            entries.pop_back();
    }

    enum class Role { other, file, name, data, length, offset };
    struct Frame {
        Role role = Role::other;
        std::size_t entry = 0;
        bool sawName = false; // of a file frame: its first `name` child has started
    };
    static bool captures(Role role) {
        return role == Role::name || role == Role::length || role == Role::offset;
    }
    std::vector<Frame> frames_;
    std::vector<Frame> captures_;
    std::size_t readable_ = 0;
};

// The same entries from the tree, for a table of contents with a document type declaration.
std::vector<TocEntry> entriesFromTree(const XmlDocument& toc) {
    std::vector<TocEntry> entries;
    for (const XmlElement& node : toc.select("//file")) {
        TocEntry& entry = entries.emplace_back();
        if (std::optional<XmlElement> name = node.firstChild("name"))
            entry.name = kept(name->text());
        std::optional<XmlElement> data = node.firstChild("data");
        if (!data)
            continue;
        entry.hasData = true;
        if (std::optional<XmlElement> length = data->firstChild("length"))
            entry.length = kept(length->text());
        if (std::optional<XmlElement> offset = data->firstChild("offset"))
            entry.offset = kept(offset->text());
        if (std::optional<XmlElement> encoding = data->firstChild("encoding")) {
            entry.hasEncoding = true;
            entry.style = encoding->attribute("style");
        }
    }
    return entries;
}

// A table of contents of megabytes is streamed rather than built as a tree: it is the one large
// document read here, and the tree costs several times the scan.
// The stream holds only the entries that can be read, so a table of contents of any size up to its
// limit costs little; a tree costs its nodes, and so is built under the node budget.
std::vector<TocEntry> tocEntries(const std::string& xml) {
    TocScanner scanner;
    if (streamXml(xml, scanner))
        return std::move(scanner.entries);
    std::size_t budget = maxMetadataNodes;
    return entriesFromTree(XmlDocument::parse(xml, &budget));
}

std::string decodeEntry(const TocEntry& entry, std::string raw) {
    if (!entry.hasEncoding || !entry.style || *entry.style == "application/octet-stream")
        return raw;
    if (*entry.style == "application/x-gzip")
        return ZlibCodec::decompress(raw, ZlibCodec::autoDetectWindowBits, maxMetadataBytes);
    // An empty style names no known encoding either; reading it as stored would parse
    // compressed bytes as XML.
    throw PluginProblem("Unsupported metadata compression");
}

} // namespace

std::uint64_t readBigEndianUInt64(std::string_view bytes, std::size_t offset) {
    return ByteOrder::bigEndian64(bytes, offset);
}

std::vector<XmlDocument> readPackageMetadata(const std::filesystem::path& package) {
    PackageFile file(package);

    std::string header = file.read(0, headerBytes);
    if (header.size() < headerBytes || header.compare(0, 4, "xar!") != 0)
        throw PluginProblem("Unsupported package header");
    const std::uint16_t headerSize = ByteOrder::bigEndian16(header, 4);
    const std::uint64_t tocLength = readBigEndianUInt64(header, 8);
    if (headerSize < headerBytes || tocLength == 0 || tocLength > maxMetadataBytes)
        throw PluginProblem("Unsupported package header");

    std::string compressedToc = file.read(headerSize, static_cast<std::size_t>(tocLength));
    if (compressedToc.size() < tocLength)
        throw PluginProblem("Truncated package table of contents");
    const std::vector<TocEntry> entries = tocEntries(
        ZlibCodec::decompress(compressedToc, ZlibCodec::autoDetectWindowBits, maxMetadataBytes));
    compressedToc = std::string();

    const std::uint64_t heapStart = headerSize + tocLength;
    std::uint64_t decodedTotal = 0;
    std::size_t nodeBudget = maxMetadataNodes;
    std::vector<XmlDocument> documents;
    for (const TocEntry& entry : entries) {
        if (entry.name != "Distribution" && entry.name != "PackageInfo")
            continue;
        if (!entry.hasData)
            continue;
        if (!entry.length || entry.length->empty() || !entry.offset || entry.offset->empty())
            throw PluginProblem("Invalid metadata bounds");
        std::optional<std::int64_t> length = parseSigned(*entry.length);
        std::optional<std::uint64_t> offset = parseUnsigned(*entry.offset);
        if (!length || !offset || static_cast<std::uint64_t>(*length) > maxMetadataBytes)
            throw PluginProblem("Invalid metadata bounds");
        if (*offset > UINT64_MAX - heapStart)
            throw PluginProblem("Invalid metadata bounds");

        const auto size = static_cast<std::size_t>(*length);
        std::string raw = file.read(*offset + heapStart, size);
        if (raw.size() < size)
            throw PluginProblem("Truncated metadata entry");
        std::string decoded = decodeEntry(entry, std::move(raw));
        decodedTotal += decoded.size();
        if (decodedTotal > maxTotalMetadataBytes || nodeBudget < documentNodes)
            throw PluginProblem("Too much package metadata");
        nodeBudget -= documentNodes;
        documents.push_back(XmlDocument::parse(decoded, &nodeBudget));
    }
    return documents;
}

} // namespace vessik::XARReader
