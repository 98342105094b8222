// Builds XAR archives (flat installer packages) byte by byte for tests.
//
// The default output is what a real package builder writes: a 28-byte big-endian header, a
// zlib-compressed XML table of contents, and a heap. With a TOC checksum the heap starts with the
// digest of the compressed TOC bytes (heap offset 0), followed by the signature bytes when the
// archive is signed, followed by the entries' bytes. Every field can be overridden so that tests
// can build broken or hostile archives:
//
//   XarSpec spec;
//   spec.entries.push_back({.path = "Distribution", .content = distributionXml});
//   spec.entries.push_back({.path = "Synth.pkg/PackageInfo", .content = infoXml});
//   spec.entries.push_back({.path = "Synth.pkg/Payload", .content = cpioGz,
//                           .encoding = XarEncoding::stored});
//   spec.checksum = XarChecksum::sha1;
//   spec.signature = XarSignature{.size = 256, .certificatesDer = {leaf, ca},
//                                 .sign = [&](std::string_view digest) { return rsa(digest); }};
//   writeXar(dir / "Synth.pkg", spec);
//
// Paths with "/" become nested `file` elements (folders of type "directory"), in first-seen order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramlet::test {

enum class XarEncoding {
    gzip,      // style "application/x-gzip", a zlib stream (what real archives hold)
    gzipFrame, // style "application/x-gzip", gzip-framed (auto-detecting readers accept it)
    stored,    // style "application/octet-stream", the bytes as they are
    none,      // no `encoding` element at all, bytes as they are
};

struct XarEntry {
    std::string path{};    // "Distribution", "Synth.pkg/PackageInfo"
    std::string content{}; // the decoded bytes
    XarEncoding encoding = XarEncoding::gzip;
    std::string mode = "0644"; // folders made from paths are "0755"
    // Overrides, each written verbatim when set:
    std::optional<std::string> style{};      // the `style` attribute ("" writes style="")
    std::optional<std::string> heapBytes{};  // bytes placed in the heap instead of the encoded ones
    std::optional<std::string> lengthText{}; // text of `length` (default: heap byte count)
    std::optional<std::string> offsetText{}; // text of `offset` (default: the real heap offset)
    bool omitLength = false;
    bool omitOffset = false;
    bool omitData = false; // no `data` element at all (and no heap bytes)
};

enum class XarChecksum { none, sha1, sha256 };

struct XarSignature {
    std::size_t size = 256;                     // bytes reserved in the heap, written to `size`
    std::vector<std::string> certificatesDer{}; // leaf first; written base64 in `X509Certificate`
    // Returns exactly `size` bytes, given the TOC checksum bytes as stored at heap offset 0.
    std::function<std::string(std::string_view checksumBytes)> sign;
};

enum class XarTocCompression { zlib, gzipFrame, none };

struct XarSpec {
    std::vector<XarEntry> entries{};
    XarChecksum checksum = XarChecksum::none;
    std::optional<XarSignature> signature{}; // needs a checksum

    // Header overrides (defaults: "xar!", 28 or 64 for sha256, version 1, real lengths).
    std::optional<std::string> magic{};        // 4 bytes
    std::optional<std::uint16_t> headerSize{}; // extra header bytes are zero
    std::uint16_t version = 1;
    std::optional<std::uint64_t> tocCompressedLength{};
    std::optional<std::uint64_t> tocUncompressedLength{};
    std::optional<std::uint32_t> checksumAlgorithm{}; // default 0 none, 1 sha1, 3 sha256 (named)

    // Table of contents overrides.
    std::string tocPrologue{}; // between the XML declaration and <xar>, e.g. a DOCTYPE
    std::string tocExtra{};    // raw XML appended inside <toc> after the files
    std::function<std::string(std::string xml)> editToc; // last word on the TOC text
    XarTocCompression tocCompression = XarTocCompression::zlib;
    std::optional<std::string> compressedToc{}; // replaces the compressed TOC bytes entirely

    std::string trailer{}; // bytes appended after the heap
};

struct XarImage {
    std::string bytes{};             // the whole archive
    std::string tocXml{};            // the TOC text as compressed
    std::size_t tocOffset = 0;       // where the compressed TOC starts (= header size)
    std::size_t tocLength = 0;       // compressed TOC byte count as written
    std::size_t heapOffset = 0;      // where the heap starts
    std::string checksumBytes{};     // digest at heap offset 0 (empty without checksum)
    std::size_t signatureOffset = 0; // heap offset of the signature bytes
    // Absolute file offset of each entry's heap bytes, in `entries` order (npos when omitted).
    std::vector<std::size_t> entryOffsets{};
};

XarImage buildXar(const XarSpec& spec);
// Builds and writes the archive, creating parent folders; returns the image.
XarImage writeXar(const std::filesystem::path& path, const XarSpec& spec);

// Replaces the heap bytes of entry `index` (of the description's `entries`), which must be
// `stored`, with `replacement` of the same length in a written archive, leaving the table of
// contents and its signature as they were: a package changed in place after it was signed. Throws
// std::invalid_argument when the file does not hold `stored` there or the lengths differ.
void overwriteEntryInPlace(const std::filesystem::path& path, const XarImage& image,
                           std::size_t index, std::string_view stored,
                           std::string_view replacement);

// Compression helpers shared with other fixture builders.
std::string zlibCompress(std::string_view data);
std::string gzipCompress(std::string_view data);
// A gzip stream of `data` exactly `length` bytes long: the header names a file whose name pads
// it out. Throws std::invalid_argument when the stream alone is longer.
std::string gzipOfLength(std::string_view data, std::size_t length);
std::string base64Encode(std::string_view data);

} // namespace bramlet::test
