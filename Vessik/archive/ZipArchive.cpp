// The central-directory walk. Offsets and record layouts follow the published ZIP format
// (APPNOTE), including its ZIP64 records; only the fields below are read.
#include "Vessik/archive/ZipArchive.hpp"

#include "Vessik/base/ByteOrder.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/ZlibCodec.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace vessik::ArchiveScanner {
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;

constexpr std::uint64_t endRecordSize = 22;
constexpr std::uint64_t locatorSize = 20;
constexpr std::uint64_t zip64EndReadSize = 56;
constexpr std::uint64_t centralHeaderSize = 46;
constexpr std::uint64_t localHeaderSize = 30;
constexpr std::uint64_t longestTail = endRecordSize + 65535; // the longest possible comment
constexpr std::uint64_t largestDirectory = 134217728;
constexpr std::uint64_t linkSizeLimit = 1024;
constexpr std::uint64_t linkStoredLimit = 4096;
constexpr std::size_t linkInflatedLimit = 2048;
constexpr std::uint32_t needsZip64 = 0xFFFFFFFF;
constexpr std::uint64_t largestSigned = std::numeric_limits<std::int64_t>::max();

constexpr const char* damagedDirectory =
    "ZIP central directory is oversized or corrupt. Inspect manually.";
constexpr const char* unsafePath = "ZIP contains an unsafe path. Inspect manually.";
constexpr const char* linkElsewhere = "ZIP contains a link pointing elsewhere. Inspect manually.";
constexpr const char* unreadableLink = "ZIP contains an unreadable link entry. Inspect manually.";

using ByteOrder::littleEndian16;
using ByteOrder::littleEndian32;
using ByteOrder::littleEndian64;

[[noreturn]] void throwPlatformError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Up to `count` bytes at `offset`; fewer only at the end of the file. An offset past the end
// reads nothing, like a seek beyond the end followed by a read, and no offset is ever turned
// into a negative one.
std::string readAt(int fd, std::uint64_t offset, std::uint64_t count) {
    std::string bytes;
    if (offset > largestSigned) {
        return bytes;
    }
    count = std::min(count, largestSigned - offset);
    bytes.resize(count);
    std::uint64_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwPlatformError(errno, "read");
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::uint64_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

FileDescriptor openArchive(const fs::path& zip) {
    RegularFileOpen opened = openRegularFileForReading(zip);
    if (opened.notRegular) {
        throwPlatformError(EINVAL, zip.string());
    }
    if (!opened.fd) {
        throwPlatformError(opened.error, zip.string());
    }
    return std::move(opened.fd);
}

// Calls `part` for every component of the name, in order (the splitting rule of
// zipPathComponents, without copying).
template <typename Part> void forEachComponent(std::string_view path, Part&& part) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view piece = path.substr(start, end - start);
        if (!piece.empty() && piece != ".") {
            part(piece);
        }
        start = end + 1;
    }
}

bool beginsAbsolute(std::string_view text) {
    return !text.empty() && (text.front() == '/' || text.front() == '\\');
}

bool hasParentComponent(std::string_view name) {
    bool found = false;
    forEachComponent(name, [&](std::string_view piece) { found = found || piece == ".."; });
    return found;
}

// A control byte counts too: the extractor opens names by their C strings, so "..\0" is "..".
// Only a name holding two dots in a row can have a ".." component.
bool isUnsafeName(std::string_view name) {
    return beginsAbsolute(name) || PathText::hasControlByte(name) ||
           (name.find("..") != std::string_view::npos && hasParentComponent(name));
}

// The lower-cased paths of the link entries, as a tree of components, so that testing every
// ancestor of a path costs one step per component instead of one lookup per prefix.
//
// Each piece of a path is lower-cased on its own: lower-casing is context-free at "/" ("/" is
// neither cased nor case-ignorable) and decoding is too (a "/" is never part of a multi-byte
// sequence), so every piece equals the piece of the lower-cased, decoded path the rule asks for.
// Names are almost always ASCII, which is compared in place; only other names are copied.
class LinkTree {
public:
    bool empty() const { return links_ == 0; }

    void add(std::string_view name) {
        std::size_t node = 0;
        forEachComponent(name, [&](std::string_view piece) {
            const std::string& key = lowercasedPiece(piece);
            std::size_t child = nodes_[node].find(key);
            if (child == 0) {
                child = nodes_.size();
                nodes_[node].insert(key, child);
                nodes_.emplace_back(); // after the last use of nodes_[node]: this may move it
            }
            node = child;
        });
        if (node != 0 && !nodes_[node].isLink) {
            nodes_[node].isLink = true;
            ++links_;
        }
    }

    // Whether a proper ancestor of the entry's path (never the path itself) is a link. A piece
    // is looked up only once the next one is seen, so the last piece never is; the walk stops
    // at the first piece that leads out of the tree, as most names do at their first or second.
    bool hasLinkAncestor(std::string_view name) {
        std::size_t node = 0;
        std::optional<std::string_view> pending;
        bool decided = false;
        bool found = false;
        forEachComponent(name, [&](std::string_view piece) {
            if (pending && !decided) {
                const std::size_t child =
                    nodes_[node].find(isAscii(*pending) ? *pending : lowercasedPiece(*pending));
                if (child == 0) {
                    decided = true;
                } else {
                    node = child;
                    found = nodes_[node].isLink;
                    decided = found;
                }
            }
            pending = piece;
        });
        return found;
    }

private:
    // Keys are stored lower-cased; an ASCII piece is looked up as it stands, its letters folded
    // by the hash and the comparison instead of in a copy.
    static char folded(char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    struct PieceHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view piece) const {
            std::size_t hash = 14695981039346656037ull; // FNV-1a
            for (const char c : piece) {
                hash = (hash ^ static_cast<unsigned char>(folded(c))) * 1099511628211ull;
            }
            return hash;
        }
    };
    struct PieceEqual {
        using is_transparent = void;
        bool operator()(std::string_view stored, std::string_view piece) const {
            return stored.size() == piece.size() &&
                   std::equal(stored.begin(), stored.end(), piece.begin(),
                              [](char a, char b) { return folded(a) == folded(b); });
        }
    };
    // A few children are compared one by one; an index is made once there are more.
    struct Node {
        static constexpr std::size_t indexedFrom = 8;

        bool isLink = false;
        std::vector<std::pair<std::string, std::size_t>> children;
        std::unordered_map<std::string, std::size_t, PieceHash, PieceEqual> index;

        // The child of that (lower-cased, or ASCII) piece; 0 when there is none.
        std::size_t find(std::string_view piece) const {
            if (children.size() < indexedFrom) {
                for (const auto& [key, child] : children) {
                    if (PieceEqual{}(key, piece)) {
                        return child;
                    }
                }
                return 0;
            }
            const auto it = index.find(piece);
            return it == index.end() ? 0 : it->second;
        }

        void insert(std::string key, std::size_t child) {
            children.emplace_back(std::move(key), child);
            if (children.size() == indexedFrom) {
                for (const auto& [k, c] : children) {
                    index.emplace(k, c);
                }
            } else if (children.size() > indexedFrom) {
                index.emplace(children.back().first, child);
            }
        }
    };

    static bool isAscii(std::string_view piece) {
        return std::all_of(piece.begin(), piece.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    // The piece decoded and lower-cased, valid until the next call.
    const std::string& lowercasedPiece(std::string_view piece) {
        piece_ = Text::lowercased(Text::decodeLossy(piece));
        return piece_;
    }

    std::vector<Node> nodes_ = std::vector<Node>(1); // node 0 is the archive's root
    std::size_t links_ = 0;
    std::string piece_;
};

struct Directory {
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// The place the ZIP64 record gives, when a locator precedes the end record; none without a
// locator. The extractor follows any locator it finds, so a locator leading to no ZIP64 record,
// or a 32-bit field that holds a value (not the placeholder) differing from the record's, is a
// damaged directory: checker and extractor must read the same entries.
std::optional<Directory> zip64Directory(int fd, std::uint64_t endOffset, std::string_view end) {
    if (endOffset < locatorSize) {
        return std::nullopt;
    }
    const std::string locator = readAt(fd, endOffset - locatorSize, locatorSize);
    if (locator.size() != locatorSize || littleEndian32(locator, 0) != zip64LocatorSignature) {
        return std::nullopt;
    }
    const std::string record = readAt(fd, littleEndian64(locator, 8), zip64EndReadSize);
    if (record.size() != zip64EndReadSize || littleEndian32(record, 0) != zip64EndSignature) {
        throw PluginProblem(damagedDirectory);
    }
    const Directory wide{littleEndian64(record, 40), littleEndian64(record, 48)};
    const std::uint32_t size = littleEndian32(end, 12);
    const std::uint32_t offset = littleEndian32(end, 16);
    if ((size != needsZip64 && size != wide.size) ||
        (offset != needsZip64 && offset != wide.offset)) {
        throw PluginProblem(damagedDirectory);
    }
    return wide;
}

// Finds the end record in the file's tail and reads the directory's place from it, or from the
// ZIP64 record that a locator leads to.
Directory locateDirectory(int fd, std::uint64_t fileSize) {
    const std::uint64_t tailLength = std::min(fileSize, longestTail);
    const std::uint64_t tailStart = fileSize - tailLength;
    const std::string tail = readAt(fd, tailStart, tailLength);
    if (tail.size() < endRecordSize) {
        throw PluginProblem("Could not read ZIP directory.");
    }
    std::optional<std::size_t> found;
    for (std::size_t i = tail.size() - endRecordSize + 1; i-- > 0;) {
        if (littleEndian32(tail, i) == endSignature &&
            i + endRecordSize + littleEndian16(tail, i + 20) == tail.size()) {
            found = i;
            break;
        }
    }
    if (!found) {
        throw PluginProblem("Invalid ZIP archive (missing central directory).");
    }
    const std::string_view end = std::string_view(tail).substr(*found);
    if (const std::optional<Directory> wide = zip64Directory(fd, tailStart + *found, end)) {
        return *wide;
    }
    return {littleEndian32(end, 12), littleEndian32(end, 16)};
}

struct CentralEntry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t localHeaderOffset = 0;
};

// Takes the ZIP64 values of the fields that ask for them from the extra field.
void readZip64Extra(CentralEntry& entry, std::string_view extra) {
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const std::uint16_t id = littleEndian16(extra, at);
        const std::size_t size = littleEndian16(extra, at + 2);
        if (size > extra.size() - at - 4) {
            return;
        }
        if (id == 0x0001) {
            std::string_view block = extra.substr(at + 4, size);
            for (std::uint64_t* field :
                 {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset}) {
                if (*field == needsZip64 && block.size() >= 8) {
                    *field = littleEndian64(block, 0);
                    block.remove_prefix(8);
                }
            }
            return;
        }
        at += 4 + size;
    }
}

bool isLinkEntry(std::uint32_t externalAttributes) {
    return (externalAttributes & 0xF0000000) == 0xA0000000;
}

// The central directory read in fixed-size chunks, one header at a time, so that memory does
// not grow with the number of entries. A chunk always has room for the longest header (46 bytes
// and three fields of up to 65535).
class DirectoryWalk {
public:
    DirectoryWalk(int fd, const Directory& place) : fd_(fd), place_(place) {}

    // The next whole header with its name, extra field and comment, valid until the next call;
    // none after the last. Throws on a truncated or invalid header.
    std::optional<std::string_view> next() {
        if (consumed_ == place_.size) {
            return std::nullopt;
        }
        const std::uint64_t left = place_.size - consumed_;
        if (left < centralHeaderSize) {
            throw PluginProblem("Truncated ZIP central directory.");
        }
        std::string_view header = fill(centralHeaderSize);
        if (littleEndian32(header, 0) != centralSignature) {
            throw PluginProblem("Invalid ZIP central directory entry.");
        }
        const std::size_t length = centralHeaderSize + littleEndian16(header, 28) +
                                   littleEndian16(header, 30) + littleEndian16(header, 32);
        if (left < length) {
            throw PluginProblem("Truncated ZIP entry metadata.");
        }
        header = fill(length);
        start_ += length;
        consumed_ += length;
        return header;
    }

private:
    static constexpr std::size_t chunkSize = 256 * 1024;
    static_assert(chunkSize >= centralHeaderSize + 3 * 65535);

    // At least `count` bytes of the directory from the current header on.
    std::string_view fill(std::size_t count) {
        if (end_ - start_ < count) {
            if (buffer_.empty()) {
                buffer_.resize(chunkSize);
            }
            std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
            end_ -= start_;
            start_ = 0;
            const std::uint64_t unread = place_.size - consumed_ - end_;
            end_ += readInto(place_.offset + consumed_ + end_,
                             std::min<std::uint64_t>(unread, chunkSize - end_));
            if (end_ < count) {
                throw PluginProblem("Could not read ZIP central directory.");
            }
        }
        return std::string_view(buffer_).substr(start_, count);
    }

    // Reads up to `count` bytes at `offset` to the buffer's end; fewer only at the end of the file.
    std::size_t readInto(std::uint64_t offset, std::uint64_t count) {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, buffer_.data() + end_ + done, count - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                throwPlatformError(errno, "read");
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    int fd_;
    Directory place_;
    std::string buffer_;
    std::size_t start_ = 0;      // the current header's place in the buffer
    std::size_t end_ = 0;        // the end of the bytes read into the buffer
    std::uint64_t consumed_ = 0; // directory bytes before the current header
};

// The bytes of the file that each entry's local header and data take, which must lie apart from
// every other entry's and from the central directory: the extractor reads each entry from its
// own local header on, so a directory naming one stored entry many times (or an entry inside
// another's data) would have it written out again and again, each nested layer multiplying the
// one above.
//
// Entries almost always come in the order of their data, and then each needs comparing only
// with the one before it; only a directory out of that order is walked again and its spans
// sorted. Local headers are read through a window of the file, so that a directory of small
// entries costs a few large reads rather than one per entry.
class EntrySpans {
public:
    EntrySpans(int fd, std::uint64_t fileSize, const Directory& place)
        : fd_(fd), fileSize_(fileSize), place_(place) {}

    // Checks the entry's span against the one before it, while the entries keep their order.
    void add(std::uint64_t localHeaderOffset, std::uint64_t compressedSize) {
        if (!ordered_) {
            return;
        }
        if (localHeaderOffset < lastEnd_) {
            ordered_ = false; // overlapping or only out of order: the caller sorts
            return;
        }
        lastEnd_ = spanOf(localHeaderOffset, compressedSize).end;
    }

    // Whether the entries came in the order of their data, and so were checked already.
    bool checkedInOrder() const { return ordered_; }

    // Checks the entries of a directory out of order, each given as (local header offset,
    // compressed size), in the order of their data.
    void requireApart(std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries) {
        std::sort(entries.begin(), entries.end());
        std::uint64_t end = 0;
        for (const auto& [offset, size] : entries) {
            if (offset < end) {
                throw PluginProblem(damagedDirectory);
            }
            end = spanOf(offset, size).end;
        }
    }

private:
    static constexpr std::uint64_t windowSize = 64 * 1024;

    struct Span {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    };

    // The entry's span; throws when its local header is unreadable or its data leaves the file
    // or reaches into the central directory.
    Span spanOf(std::uint64_t localHeaderOffset, std::uint64_t compressedSize) {
        if (localHeaderOffset >= fileSize_) {
            throw PluginProblem(damagedDirectory);
        }
        const std::string_view header = localHeader(localHeaderOffset);
        if (header.size() < localHeaderSize || littleEndian32(header, 0) != localSignature) {
            throw PluginProblem(damagedDirectory);
        }
        const std::uint64_t dataOffset = localHeaderOffset + localHeaderSize +
                                         littleEndian16(header, 26) + littleEndian16(header, 28);
        if (dataOffset > fileSize_ || compressedSize > fileSize_ - dataOffset) {
            throw PluginProblem(damagedDirectory);
        }
        const Span span{localHeaderOffset, dataOffset + compressedSize};
        if (span.end > place_.offset && span.start < place_.offset + place_.size) {
            throw PluginProblem(damagedDirectory);
        }
        return span;
    }

    // The local header at `offset` with its fixed part whole, unless the file ends first. A
    // header close after the last window read starts a window; one far beyond it (after the data
    // of a large entry) is read alone.
    std::string_view localHeader(std::uint64_t offset) {
        const std::uint64_t windowEnd = windowStart_ + window_.size();
        if (offset < windowStart_ || offset + localHeaderSize > windowEnd) {
            const bool near = offset >= windowEnd && offset - windowEnd < windowSize;
            window_ = readAt(fd_, offset, near ? windowSize : localHeaderSize);
            windowStart_ = offset;
        }
        return std::string_view(window_).substr(offset - windowStart_);
    }

    int fd_;
    std::uint64_t fileSize_;
    Directory place_;
    std::string window_;
    std::uint64_t windowStart_ = 0;
    std::uint64_t lastEnd_ = 0;
    bool ordered_ = true;
};

std::string_view nameOf(std::string_view header) {
    return header.substr(centralHeaderSize, littleEndian16(header, 28));
}

CentralEntry centralEntry(std::string_view header) {
    CentralEntry entry;
    entry.flags = littleEndian16(header, 8);
    entry.method = littleEndian16(header, 10);
    entry.compressedSize = littleEndian32(header, 20);
    entry.uncompressedSize = littleEndian32(header, 24);
    entry.externalAttributes = littleEndian32(header, 38);
    entry.localHeaderOffset = littleEndian32(header, 42);
    const std::size_t extraLength = littleEndian16(header, 30);
    if (extraLength > 0 &&
        (entry.compressedSize == needsZip64 || entry.uncompressedSize == needsZip64 ||
         entry.localHeaderOffset == needsZip64)) {
        readZip64Extra(entry,
                       header.substr(centralHeaderSize + littleEndian16(header, 28), extraLength));
    }
    return entry;
}

} // namespace

std::vector<std::string> zipPathComponents(std::string_view path) {
    std::vector<std::string> parts;
    forEachComponent(path, [&](std::string_view piece) { parts.emplace_back(piece); });
    return parts;
}

std::string readZipLinkTarget(const FileDescriptor& file, std::uint64_t localHeaderOffset,
                              std::uint64_t compressedSize, std::uint16_t method) {
    const std::string header = readAt(file.get(), localHeaderOffset, localHeaderSize);
    if (header.size() != localHeaderSize || littleEndian32(header, 0) != localSignature) {
        throw PluginProblem(unreadableLink);
    }
    const std::uint64_t skip =
        localHeaderSize + littleEndian16(header, 26) + littleEndian16(header, 28);
    if (localHeaderOffset > std::numeric_limits<std::uint64_t>::max() - skip) {
        throw PluginProblem(unreadableLink);
    }
    if (compressedSize > linkStoredLimit) {
        throw PluginProblem(unreadableLink);
    }
    const std::string stored = readAt(file.get(), localHeaderOffset + skip, compressedSize);
    if (stored.size() != compressedSize) {
        throw PluginProblem(unreadableLink);
    }
    if (method == 8) {
        return Text::decodeLossy(
            ZlibCodec::decompress(stored, ZlibCodec::rawDeflateWindowBits, linkInflatedLimit));
    }
    if (method != 0) {
        throw PluginProblem("ZIP contains a link with unsupported compression. Inspect manually.");
    }
    return Text::decodeLossy(stored);
}

ZipContents inspectZipContents(const fs::path& zip) {
    const FileDescriptor file = openArchive(zip);
    const off_t end = ::lseek(file.get(), 0, SEEK_END);
    if (end < 0) {
        throwPlatformError(errno, zip.string());
    }
    const auto fileSize = static_cast<std::uint64_t>(end);
    if (fileSize < endRecordSize) {
        throw PluginProblem("ZIP archive is empty or invalid.");
    }
    const Directory place = locateDirectory(file.get(), fileSize);
    if (place.size > largestDirectory || place.offset > fileSize ||
        place.size > fileSize - place.offset) {
        throw PluginProblem(damagedDirectory);
    }

    ZipContents contents;
    LinkTree links;
    EntrySpans spans(file.get(), fileSize, place);
    DirectoryWalk walk(file.get(), place);
    while (const std::optional<std::string_view> header = walk.next()) {
        const CentralEntry entry = centralEntry(*header);
        const std::string_view name = nameOf(*header);
        // Checked as stored: decoding replaces only bytes outside ASCII, and every byte these
        // checks look for is ASCII.
        if (isUnsafeName(name)) {
            throw PluginProblem(unsafePath);
        }
        if (isLinkEntry(entry.externalAttributes)) {
            if ((entry.flags & 1) || entry.uncompressedSize >= linkSizeLimit) {
                throw PluginProblem(linkElsewhere);
            }
            const std::string target = readZipLinkTarget(file, entry.localHeaderOffset,
                                                         entry.compressedSize, entry.method);
            if (isUnsafeName(target)) {
                throw PluginProblem(linkElsewhere);
            }
            links.add(name);
        }
        spans.add(entry.localHeaderOffset, entry.compressedSize);
        if (entry.uncompressedSize > largestSigned - static_cast<std::uint64_t>(contents.bytes)) {
            throw PluginProblem("ZIP uncompressed size overflow. Inspect manually.");
        }
        contents.bytes += static_cast<std::int64_t>(entry.uncompressedSize);
        ++contents.entries;
    }

    // Only a directory out of the order of its data, or one holding a link, is walked again.
    if (!spans.checkedInOrder()) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> all;
        all.reserve(contents.entries);
        DirectoryWalk again(file.get(), place);
        while (const std::optional<std::string_view> header = again.next()) {
            const CentralEntry entry = centralEntry(*header);
            all.emplace_back(entry.localHeaderOffset, entry.compressedSize);
        }
        spans.requireApart(all);
    }
    if (!links.empty()) {
        DirectoryWalk again(file.get(), place);
        while (const std::optional<std::string_view> header = again.next()) {
            const std::string_view name = nameOf(*header);
            if (name.find('/') != std::string_view::npos && links.hasLinkAncestor(name)) {
                throw PluginProblem("ZIP stores files through a link. Inspect manually.");
            }
        }
    }
    return contents;
}

std::int64_t inspectZip(const fs::path& zip) {
    return inspectZipContents(zip).bytes;
}

} // namespace vessik::ArchiveScanner
