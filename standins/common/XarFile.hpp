// A plain reader of XAR archives (flat installer packages) for stand-in tools.
//
// A XAR file is a 28-byte (or longer) big-endian header, a zlib-compressed XML table of contents
// and a heap. The reader loads the header and the table of contents once, lists every `file`
// element as an entry with its full path inside the archive ("Synth.pkg/Payload"), and reads an
// entry's bytes from the heap on request, stored or gzip/zlib encoded. Every entry read is checked
// against the archived checksum (of its stored bytes) and the extracted checksum (of its decoded
// bytes) that the table of contents gives for it, as the platform's tools check them: the
// signature covers only the table of contents, which binds the entries through these checksums.
// The signature itself is for the tools that need it: they read `tocXml()`, `compressedToc()` and
// the heap.
#pragma once

#include "common/Xml.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace standin {

class XarError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry whose bytes do not match a checksum of the table of contents, or whose checksum names
// a style that cannot be computed: the package is damaged.
class XarChecksumError : public XarError {
public:
    using XarError::XarError;
};

struct XarChecksumValue {
    std::string style; // "sha1", "sha256", ...
    std::string hex;   // as written in the table of contents
};

struct XarEntry {
    std::string path; // names of the enclosing `file` elements and its own, joined by "/"
    std::string type; // text of `type`: "file", "directory", "symlink", ...
    std::string mode; // text of `mode`, "" when absent
    bool hasData = false;
    std::uint64_t offset = 0; // heap offset of the stored bytes
    std::uint64_t length = 0; // stored byte count
    std::uint64_t size = 0;   // decoded byte count as the table of contents states it
    std::string encoding;     // `style` of `encoding`, "" when there is none
    std::optional<XarChecksumValue> archivedChecksum;  // over the stored bytes
    std::optional<XarChecksumValue> extractedChecksum; // over the decoded bytes
};

class XarFile {
public:
    // Reads the header and the table of contents. Throws XarError.
    explicit XarFile(const std::filesystem::path& path);
    ~XarFile();
    XarFile(XarFile&& other) noexcept;
    XarFile& operator=(XarFile&& other) noexcept;
    XarFile(const XarFile&) = delete;
    XarFile& operator=(const XarFile&) = delete;

    std::uint16_t headerSize() const { return headerSize_; }
    std::uint32_t checksumAlgorithm() const { return checksumAlgorithm_; } // 0 none, 1 sha1, ...
    const std::string& compressedToc() const { return compressedToc_; }
    const std::string& tocXml() const { return tocXml_; }
    std::uint64_t heapStart() const { return heapStart_; }
    const std::vector<XarEntry>& entries() const { return entries_; }

    // The entry with exactly this path, or nullptr.
    const XarEntry* find(std::string_view path) const;

    // `length` bytes at heap offset `offset`. Throws XarError when the file is shorter.
    std::string readHeap(std::uint64_t offset, std::uint64_t length) const;
    // The entry's decoded bytes: stored ("application/octet-stream" or no encoding) or
    // "application/x-gzip" (a zlib or gzip stream), checked against the entry's checksums (each
    // when the table of contents gives one). Other encodings, and output above maxSize, throw
    // XarError; bytes that do not match a checksum throw XarChecksumError.
    std::string readData(const XarEntry& entry, std::uint64_t maxSize = defaultMaxData) const;
    // The same checks without keeping the bytes, read and decoded piece by piece.
    void verifyData(const XarEntry& entry) const;

    // The table of contents as a tree, under a node budget of its own. Throws xml::ParseError.
    xml::Document tocDocument() const;
    // The entry's decoded bytes (readData) parsed as package metadata, all such documents of the
    // archive sharing one node budget (xml::metadataNodes). Throws xml::ParseError and XarError.
    xml::Document readDocument(const XarEntry& entry, std::uint64_t maxSize) const;

    static constexpr std::uint64_t maxTocBytes = 64ull << 20;
    static constexpr std::uint64_t defaultMaxData = 1ull << 30;

private:
    // Checks the stored bytes against the archived checksum, then decodes them piece by piece,
    // handing each piece to `sink`, and checks the decoded bytes against the extracted checksum.
    void streamData(const XarEntry& entry, std::uint64_t maxSize,
                    const std::function<void(std::string_view)>& sink) const;
    // The stored bytes in pieces of at most 1 MiB.
    void streamHeap(const XarEntry& entry,
                    const std::function<void(std::string_view)>& piece) const;

    int fd_ = -1;
    std::uint16_t headerSize_ = 0;
    std::uint32_t checksumAlgorithm_ = 0;
    std::string compressedToc_;
    std::string tocXml_;
    std::uint64_t heapStart_ = 0;
    std::vector<XarEntry> entries_;
    mutable std::size_t metadataBudget_ = xml::metadataNodes;
};

// Inflates a zlib or gzip stream (detected from its first bytes). Throws XarError when the
// stream is corrupt or truncated, or when the output would exceed maxSize.
std::string inflateZlibOrGzip(std::string_view compressed, std::uint64_t maxSize);

// The same for a stream that arrives in pieces: feed() hands what each piece inflates to to
// `sink`; finish() throws when the stream has not ended. Bytes after its end are ignored.
class Inflater {
public:
    explicit Inflater(std::uint64_t maxSize);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    void feed(std::string_view compressed, const std::function<void(std::string_view)>& sink);
    void finish() const;

private:
    ::z_stream_s* stream_;
    std::uint64_t maxSize_;
    std::uint64_t produced_ = 0;
    bool ended_ = false;
};

} // namespace standin
