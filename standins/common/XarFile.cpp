/*
 * Reads a xar archive: a header, a compressed table of contents, then the heap with the entries'
 * bytes. The constructor checks the header, inflates and parses the table and flattens its nested
 * files into entries_; heap data is read later, on request, at offsets counted from heapStart_.
 * readData, readDocument and verifyData all go through streamData, which passes over the stored
 * bytes once for the archived checksum and again to decode and deliver them. Reads use pread with
 * explicit offsets, so they share no file position.
 */
#include "common/XarFile.hpp"

#include "common/Decimal.hpp"
#include "common/SignatureTrust.hpp"
#include "common/Xml.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace standin {

namespace {

// The last header field used starts at byte 24 and takes 4 bytes, hence 28.
constexpr std::size_t fixedHeaderSize = 28;
constexpr std::size_t chunkSize = 64 * 1024;

// Takes at most 8 bytes before the value would overflow; the bytes 0x01 0x02 give 1 * 256 + 2 =
// 258.
std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value * 256 + bytes[i];
    }
    return value;
}

// Sizes the buffer to the full length before reading, so callers bound the length first. Short
// reads are continued and interrupted ones retried; reaching the end of the file early is an
// error, with `what` naming the part that was cut off.
void readExactly(int fd, std::uint64_t offset, std::uint64_t length, std::string& out,
                 const char* what) {
    out.resize(length);
    std::uint64_t done = 0;
    while (done < length) {
        ssize_t got =
            ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw XarError(std::string("cannot read the archive: ") + std::strerror(errno));
        }
        if (got == 0) {
            throw XarError(std::string("truncated archive: ") + what);
        }
        done += static_cast<std::uint64_t>(got);
    }
}

std::uint64_t parseNumber(const std::string& text, const char* what) {
    const std::optional<std::uint64_t> value = parseDecimal(text);
    if (!value) {
        throw XarError(std::string("invalid ") + what + " in the table of contents");
    }
    return *value;
}

// No such element means there is nothing to check, which differs from an element whose style is
// unusable: ChecksumCheck passes the first and throws on the second.
std::optional<XarChecksumValue> checksumOf(const xmlNode* data, std::string_view name) {
    const xmlNode* node = xml::firstChild(data, name);
    if (!node) {
        return std::nullopt;
    }
    return XarChecksumValue{xml::attribute(node, "style").value_or(""), xml::text(node)};
}

// Walks the nested "file" elements depth first, so a parent comes before its children in `out`. A
// file "b" inside a file "a" gets the path "a/b".
void collectEntries(const xmlNode* parent, const std::string& prefix, std::vector<XarEntry>& out) {
    for (const xmlNode* file : xml::children(parent, "file")) {
        const std::string name = xml::text(xml::firstChild(file, "name"));
        // A name is one path component; anything else would let two entries alias each other.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos) {
            throw XarError("invalid entry name in the table of contents: '" + name + "'");
        }
        XarEntry entry;
        entry.path = prefix.empty() ? name : prefix + "/" + name;
        entry.type = xml::text(xml::firstChild(file, "type"));
        entry.mode = xml::text(xml::firstChild(file, "mode"));
        if (const xmlNode* data = xml::firstChild(file, "data")) {
            entry.hasData = true;
            entry.offset = parseNumber(xml::text(xml::firstChild(data, "offset")), "offset");
            entry.length = parseNumber(xml::text(xml::firstChild(data, "length")), "length");
            if (const xmlNode* size = xml::firstChild(data, "size")) {
                entry.size = parseNumber(xml::text(size), "size");
            } else {
                // Without a stated size the entry is taken to be as long as its heap bytes.
                entry.size = entry.length;
            }
            if (const xmlNode* encoding = xml::firstChild(data, "encoding")) {
                entry.encoding = xml::attribute(encoding, "style").value_or("");
            }
            entry.archivedChecksum = checksumOf(data, "archived-checksum");
            entry.extractedChecksum = checksumOf(data, "extracted-checksum");
        }
        // The entry is moved away on the next line, so the prefix for its children is copied out
        // first.
        const std::string path = entry.path;
        out.push_back(std::move(entry));
        collectEntries(file, path, out);
    }
}

} // namespace

Inflater::Inflater(std::uint64_t maxSize) : stream_(new z_stream{}), maxSize_(maxSize) {
    // 15 is zlib's largest window; adding 32 makes it recognise a zlib or a gzip header by itself.
    // The destructor does not run when a constructor throws, so the stream is deleted by hand
    // here.
    if (inflateInit2(stream_, 32 + 15) != Z_OK) {
        delete stream_;
        throw XarError("cannot initialise zlib");
    }
}

Inflater::~Inflater() {
    inflateEnd(stream_);
    delete stream_;
}

// May be called repeatedly with successive parts of one stream, since zlib's state and the
// produced total carry over. Once the stream has ended, further input is ignored. The view given
// to the sink points into a reused buffer and holds only during that call.
void Inflater::feed(std::string_view compressed,
                    const std::function<void(std::string_view)>& sink) {
    std::string chunk(chunkSize, '\0');
    while (!ended_ && !compressed.empty()) {
        // avail_in is narrower than size_t, so larger input is handed over in pieces of at most 1
        // GiB.
        const std::size_t piece = std::min<std::size_t>(compressed.size(), 1u << 30);
        stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        stream_->avail_in = static_cast<uInt>(piece);
        compressed.remove_prefix(piece);
        do {
            stream_->next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream_->avail_out = static_cast<uInt>(chunk.size());
            const int result = inflate(stream_, Z_NO_FLUSH);
            const std::size_t produced = chunk.size() - stream_->avail_out;
            // Compared with what is left, so the sum cannot overflow: with a limit of 100 and 90
            // already produced, a further 20 exceeds the remaining 10. The check precedes the
            // sink, which therefore never receives more than the limit.
            if (produced > maxSize_ - produced_) {
                throw XarError("compressed data inflates beyond its limit");
            }
            produced_ += produced;
            if (produced > 0) {
                sink(std::string_view(chunk.data(), produced));
            }
            if (result == Z_STREAM_END) {
                ended_ = true;
                return;
            }
            if (result == Z_BUF_ERROR) {
                break; // the piece is used up: the stream goes on in the next one
            }
            if (result != Z_OK) {
                throw XarError("corrupt compressed data (" + std::to_string(result) + ")");
            }
        } while (stream_->avail_in > 0 || stream_->avail_out == 0);
    }
}

// Running out of input is no error to feed, which expects more to follow; only the end marker
// recorded in ended_ shows that the stream was complete.
void Inflater::finish() const {
    if (!ended_) {
        throw XarError("truncated compressed data");
    }
}

std::string inflateZlibOrGzip(std::string_view compressed, std::uint64_t maxSize) {
    if (compressed.empty()) {
        throw XarError("empty compressed data");
    }
    std::string out;
    Inflater inflater(maxSize);
    inflater.feed(compressed, [&](std::string_view piece) { out.append(piece); });
    inflater.finish();
    return out;
}

XarFile::XarFile(const std::filesystem::path& path) {
    // Non-blocking, so a FIFO in the package's place cannot stall the tool; only plain files
    // are archives.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        throw XarError("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    // A throwing constructor gets no destructor call, so both handlers close the descriptor. Parse
    // errors are also turned into XarError, leaving callers one type to catch for a bad table.
    try {
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            throw XarError(path.string() + " is not a file");
        }
        std::string header;
        readExactly(fd_, 0, fixedHeaderSize, header, "header");
        const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
        if (header.compare(0, 4, "xar!") != 0) {
            throw XarError("not a xar archive");
        }
        headerSize_ = static_cast<std::uint16_t>(bigEndian(bytes + 4, 2));
        const std::uint64_t tocLength = bigEndian(bytes + 8, 8);
        checksumAlgorithm_ = static_cast<std::uint32_t>(bigEndian(bytes + 24, 4));
        // The length comes from the archive, so it is bounded before a buffer of that size is
        // made. A header longer than 28 bytes is accepted.
        if (headerSize_ < fixedHeaderSize || tocLength == 0 || tocLength > maxTocBytes) {
            throw XarError("unsupported xar header");
        }
        readExactly(fd_, headerSize_, tocLength, compressedToc_, "table of contents");
        // The heap follows the compressed table directly: a header of 28 and a table of 1000 bytes
        // put it at 1028.
        heapStart_ = headerSize_ + tocLength;
        tocXml_ = inflateZlibOrGzip(compressedToc_, maxTocBytes);
        const xml::Document doc = tocDocument();
        const xmlNode* xar = xml::root(doc);
        const xmlNode* toc = xml::isElement(xar, "xar") ? xml::firstChild(xar, "toc") : nullptr;
        if (!toc) {
            throw XarError("table of contents has no <xar><toc>");
        }
        collectEntries(toc, "", entries_);
    } catch (const xml::ParseError& error) {
        ::close(fd_);
        fd_ = -1;
        throw XarError(std::string("unreadable table of contents: ") + error.what());
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

XarFile::~XarFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Leaves -1 in the source so that only one object closes the descriptor. The remaining metadata
// budget moves along, so moving an archive does not renew it.
XarFile::XarFile(XarFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), headerSize_(other.headerSize_),
      checksumAlgorithm_(other.checksumAlgorithm_), compressedToc_(std::move(other.compressedToc_)),
      tocXml_(std::move(other.tocXml_)), heapStart_(other.heapStart_),
      entries_(std::move(other.entries_)), metadataBudget_(other.metadataBudget_) {}

XarFile& XarFile::operator=(XarFile&& other) noexcept {
    // Moving an object onto itself would otherwise close the descriptor it still needs.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        headerSize_ = other.headerSize_;
        checksumAlgorithm_ = other.checksumAlgorithm_;
        compressedToc_ = std::move(other.compressedToc_);
        tocXml_ = std::move(other.tocXml_);
        heapStart_ = other.heapStart_;
        entries_ = std::move(other.entries_);
        metadataBudget_ = other.metadataBudget_;
    }
    return *this;
}

// Parses the stored text anew with a fresh budget, leaving metadataBudget_ for the documents
// inside the archive.
xml::Document XarFile::tocDocument() const {
    std::size_t budget = xml::metadataNodes;
    return xml::parse(tocXml_, budget);
}

xml::Document XarFile::readDocument(const XarEntry& entry, std::uint64_t maxSize) const {
    const std::string bytes = readData(entry, maxSize);
    // Every document is charged a fixed amount before it is parsed, so many tiny ones also use up
    // the allowance. Testing first keeps the subtraction from going below zero.
    if (metadataBudget_ < xml::documentNodes) {
        throw xml::ParseError("Too much package metadata");
    }
    metadataBudget_ -= xml::documentNodes;
    return xml::parse(bytes, metadataBudget_);
}

// The first match in table order wins. The pointer refers into entries_ and is good only while
// those entries exist.
const XarEntry* XarFile::find(std::string_view path) const {
    for (const auto& entry : entries_) {
        if (entry.path == path) {
            return &entry;
        }
    }
    return nullptr;
}

std::string XarFile::readHeap(std::uint64_t offset, std::uint64_t length) const {
    // Adding the offset to heapStart_ must not wrap around to an earlier place in the file, and
    // the length is bounded because the whole range is held in memory.
    if (offset > UINT64_MAX - heapStart_ || length > defaultMaxData) {
        throw XarError("heap range out of bounds");
    }
    std::string out;
    readExactly(fd_, heapStart_ + offset, length, out, "heap entry");
    return out;
}

namespace {

bool isStored(const XarEntry& entry) {
    return entry.encoding.empty() || entry.encoding == "application/octet-stream";
}

// Letter case is ignored, so "A1" matches "a1". The casts matter because tolower is undefined for
// negative char values.
bool sameHex(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One checksum of the table of contents, computed over bytes as they pass. An entry without
// the checksum passes; one whose style cannot be computed, or whose bytes differ, does not.
class ChecksumCheck {
public:
    // Keeps references to both arguments, so the entry must outlive the check. An unusable style
    // is refused here, before any data is read.
    ChecksumCheck(const std::optional<XarChecksumValue>& expected, const XarEntry& entry)
        : expected_(expected), entry_(entry), digest_(expected ? expected->style : "") {
        if (expected_ && !digest_.valid()) {
            throw XarChecksumError("unsupported checksum style '" + expected_->style + "' of " +
                                   entry_.path);
        }
    }
    void update(std::string_view bytes) { digest_.update(bytes); }
    // Call once, after the last update: finishing spends the digest.
    void verify() {
        if (expected_ && !sameHex(trust::hex(digest_.finish()), expected_->hex)) {
            throw XarChecksumError("checksum of " + entry_.path + " did not verify");
        }
    }

private:
    const std::optional<XarChecksumValue>& expected_;
    const XarEntry& entry_;
    trust::Digest digest_;
};

} // namespace

// Holds at most 1 MiB at a time: 2,500,000 bytes arrive as two pieces of 1,048,576 and one of
// 402,848. The buffer is reused, so a piece must be consumed or copied before the callback
// returns.
void XarFile::streamHeap(const XarEntry& entry,
                         const std::function<void(std::string_view)>& piece) const {
    if (entry.offset > UINT64_MAX - heapStart_) {
        throw XarError("heap range out of bounds");
    }
    std::string bytes;
    for (std::uint64_t done = 0; done < entry.length;) {
        const std::uint64_t count = std::min<std::uint64_t>(entry.length - done, chunkSize * 16);
        readExactly(fd_, heapStart_ + entry.offset + done, count, bytes, "heap entry");
        piece(bytes);
        done += count;
    }
}

// The sink receives bytes before the extracted checksum is known, so a caller must discard what it
// got when this throws. Entries without data deliver nothing.
void XarFile::streamData(const XarEntry& entry, std::uint64_t maxSize,
                         const std::function<void(std::string_view)>& sink) const {
    if (!entry.hasData) {
        return;
    }
    if (!isStored(entry) && entry.encoding != "application/x-gzip") {
        throw XarError("unsupported encoding '" + entry.encoding + "' of " + entry.path);
    }
    // Stored data has its final length already, so it can be refused unread; for compressed data
    // the Inflater enforces the limit while decoding.
    if (entry.length > maxSize && isStored(entry)) {
        throw XarError("entry " + entry.path + " is larger than its limit");
    }
    // The stored bytes first, so that a damaged entry is reported as such before it is decoded.
    ChecksumCheck archived(entry.archivedChecksum, entry);
    streamHeap(entry, [&](std::string_view piece) { archived.update(piece); });
    archived.verify();

    ChecksumCheck extracted(entry.extractedChecksum, entry);
    // Sees decoded bytes, whereas the archived checksum covers them as they lie in the heap.
    const auto deliver = [&](std::string_view piece) {
        extracted.update(piece);
        sink(piece);
    };
    if (isStored(entry)) {
        streamHeap(entry, deliver);
    } else {
        if (entry.length == 0) {
            throw XarError("empty compressed data");
        }
        Inflater inflater(maxSize);
        streamHeap(entry, [&](std::string_view piece) { inflater.feed(piece, deliver); });
        inflater.finish();
    }
    extracted.verify();
}

// Collects into a local string, so a failed checksum or limit leaves the caller with no partial
// data.
std::string XarFile::readData(const XarEntry& entry, std::uint64_t maxSize) const {
    std::string out;
    streamData(entry, maxSize, [&](std::string_view piece) { out.append(piece); });
    return out;
}

void XarFile::verifyData(const XarEntry& entry) const {
    streamData(entry, UINT64_MAX, [](std::string_view) {}); // nothing is kept: no limit
}

} // namespace standin
