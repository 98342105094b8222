/*
 * Lays out an archive in one string, with little-endian append helpers writing every number.
 * bytes() makes two passes over the entries: the first writes local headers with data and notes
 * each offset, the second writes the central directory from those offsets, and the optional ZIP64
 * records and the end record follow. Overrides change only the value written into a field, while
 * ZipLayout always reports where things really are. splitDirectories() relies on that: it builds
 * once to learn the layout, then sets overrides for the next build.
 */
#include "tests/support/ZipWriter.hpp"

#include "tests/support/MacRoot.hpp"

#include <stdexcept>
#include <zlib.h>

namespace bramlet::test {

namespace {

// Unix file type bits in octal, combined with the permissions and shifted into the upper half of
// the external attributes: 0100000 | 0644 is 0x81A4, stored as 0x81A40000.
constexpr std::uint32_t fileTypeRegular = 0100000;
constexpr std::uint32_t fileTypeFolder = 0040000;
constexpr std::uint32_t fileTypeLink = 0120000;

std::uint32_t crcOf(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// An override wins even when it is an empty string. It changes the stored bytes and the compressed
// size, but the CRC and uncompressed size still come from content.
std::string entryData(const ZipEntry& entry) {
    if (entry.data) {
        return *entry.data;
    }
    return entry.method == 8 ? rawDeflate(entry.content) : entry.content;
}

} // namespace

// Low byte first; the wider versions build on this one, so 0x04034b50 comes out as the bytes 50 4B
// 03 04.
void appendLe16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void appendLe32(std::string& out, std::uint32_t value) {
    appendLe16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    appendLe16(out, static_cast<std::uint16_t>(value >> 16));
}

void appendLe64(std::string& out, std::uint64_t value) {
    appendLe32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFF));
    appendLe32(out, static_cast<std::uint32_t>(value >> 32));
}

// Replaces exactly two bytes, so offsets from a ZipLayout stay valid, provided two bytes remain at
// the offset: nearer the end the string would grow, and an offset past the end throws
// std::out_of_range.
void patchLe16(std::string& bytes, std::size_t offset, std::uint16_t value) {
    std::string piece;
    appendLe16(piece, value);
    bytes.replace(offset, piece.size(), piece);
}

void patchLe32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    std::string piece;
    appendLe32(piece, value);
    bytes.replace(offset, piece.size(), piece);
}

void patchLe64(std::string& bytes, std::size_t offset, std::uint64_t value) {
    std::string piece;
    appendLe64(piece, value);
    bytes.replace(offset, piece.size(), piece);
}

std::string rawDeflate(std::string_view data) {
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate, without the zlib header and checksum that a
    // ZIP entry must not contain.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room for
    // everything and no output loop is needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    // The cast only satisfies zlib's non-const field; deflate reads the input and does not write
    // to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes produced, and the stream is released before the
    // result is checked so that the throw below does not leak it.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // With Z_FINISH, only Z_STREAM_END means that all input was consumed and the stream completed.
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

// The size counts the data without the four header bytes: 24 bytes of data give a size field of 24
// and a block of 28 bytes. The field has 16 bits, so data must not exceed 65535 bytes.
std::string extraBlock(std::uint16_t id, std::string_view data) {
    std::string out;
    appendLe16(out, id);
    appendLe16(out, static_cast<std::uint16_t>(data.size()));
    out.append(data);
    return out;
}

// The reference lets a test adjust the entry in place, but it points into a vector: adding another
// entry may reallocate and leave it dangling.
ZipEntry& ZipWriter::add(ZipEntry entry) {
    entries_.push_back(std::move(entry));
    return entries_.back();
}

ZipEntry& ZipWriter::file(std::string name, std::string content, std::uint32_t mode,
                          std::uint16_t method) {
    ZipEntry entry;
    entry.name = std::move(name);
    entry.content = std::move(content);
    entry.method = method;
    entry.externalAttributes = (fileTypeRegular | mode) << 16;
    return add(std::move(entry));
}

ZipEntry& ZipWriter::folder(std::string name, std::uint32_t mode) {
    ZipEntry entry;
    entry.name = std::move(name);
    entry.externalAttributes = ((fileTypeFolder | mode) << 16) | 0x10; // MS-DOS folder bit too
    return add(std::move(entry));
}

// The target path is the entry's content, so it gets a CRC and is deflated with method 8 like a
// file's bytes.
ZipEntry& ZipWriter::link(std::string name, std::string target, std::uint16_t method) {
    ZipEntry entry;
    entry.name = std::move(name);
    entry.content = std::move(target);
    entry.method = method;
    entry.externalAttributes = (fileTypeLink | 0777) << 16;
    return add(std::move(entry));
}

std::string ZipWriter::bytes(ZipLayout* layout) const {
    ZipLayout where;
    std::string out = prefix;
    // Keeps each entry's data from the first pass, so it is compressed once and both headers give
    // sizes for the same bytes.
    std::vector<std::string> stored;
    for (const ZipEntry& entry : entries_) {
        // Both lengths go into 16-bit fields, where a longer value would wrap and misplace
        // everything after it.
        if (entry.name.size() > 0xFFFF || entry.comment.size() > 0xFFFF) {
            throw std::length_error("ZIP names and comments hold at most 65535 bytes");
        }
        where.localHeaderOffsets.push_back(out.size());
        stored.push_back(entryData(entry));
        const std::string& data = stored.back();
        std::string localExtra = entry.localExtra;
        if (entry.zip64) {
            std::string block;
            // The ZIP64 block puts the uncompressed size first, the reverse of the 32-bit fields
            // in the header.
            appendLe64(block, entry.content.size());
            appendLe64(block, data.size());
            localExtra = extraBlock(0x0001, block) + localExtra;
        }
        appendLe32(out, 0x04034b50);
        appendLe16(out, entry.versionNeeded);
        appendLe16(out, entry.flags);
        appendLe16(out, entry.method);
        appendLe16(out, entry.dosTime);
        appendLe16(out, entry.dosDate);
        // A CRC override reaches this header as well as the central one; the size overrides affect
        // the central header only.
        appendLe32(out, entry.crc.value_or(crcOf(entry.content)));
        appendLe32(out, entry.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(data.size()));
        appendLe32(out,
                   entry.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.content.size()));
        appendLe16(out, static_cast<std::uint16_t>(entry.name.size()));
        appendLe16(out, static_cast<std::uint16_t>(localExtra.size()));
        out += entry.name;
        out += localExtra;
        out += data;
    }
    where.directoryOffset = out.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ZipEntry& entry = entries_[i];
        const std::string& data = stored[i];
        std::string extra = entry.centralExtra;
        if (entry.zip64) {
            std::string block;
            // Three 8-byte values in fixed order make 24 bytes of data. Their overrides have an
            // effect only when zip64 is set.
            appendLe64(block, entry.zip64UncompressedSize.value_or(entry.content.size()));
            appendLe64(block, entry.zip64CompressedSize.value_or(data.size()));
            appendLe64(block, entry.zip64LocalHeaderOffset.value_or(where.localHeaderOffsets[i]));
            extra = extraBlock(0x0001, block) + extra;
        }
        // Value of a 32-bit field that has no override: all ones for a ZIP64 entry, which sends
        // readers to the block above, otherwise the real value. An explicit 32-bit override still
        // wins, even with zip64 set.
        const auto fallback = [&](std::uint64_t value) {
            return entry.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(value);
        };
        where.centralHeaderOffsets.push_back(out.size());
        appendLe32(out, 0x02014b50);
        appendLe16(out, entry.versionMadeBy);
        appendLe16(out, entry.versionNeeded);
        appendLe16(out, entry.flags);
        appendLe16(out, entry.method);
        appendLe16(out, entry.dosTime);
        appendLe16(out, entry.dosDate);
        appendLe32(out, entry.crc.value_or(crcOf(entry.content)));
        appendLe32(out, entry.compressedSize.value_or(fallback(data.size())));
        appendLe32(out, entry.uncompressedSize.value_or(fallback(entry.content.size())));
        appendLe16(out, static_cast<std::uint16_t>(entry.name.size()));
        appendLe16(out, static_cast<std::uint16_t>(extra.size()));
        appendLe16(out, static_cast<std::uint16_t>(entry.comment.size()));
        appendLe16(out, 0); // disk number start
        appendLe16(out, 0); // internal attributes
        appendLe32(out, entry.externalAttributes);
        // Offsets count from the start of the output, prefix included: after a 100-byte prefix the
        // first entry's offset is 100.
        appendLe32(out, entry.localHeaderOffset.value_or(fallback(where.localHeaderOffsets[i])));
        out += entry.name;
        out += extra;
        out += entry.comment;
    }
    where.directorySize = out.size() - where.directoryOffset;
    if (zip64End) {
        where.zip64EndOffset = out.size();
        appendLe32(out, 0x06064b50);
        // The record takes 56 bytes; the 4-byte signature and this 8-byte field are not counted,
        // which leaves 44.
        appendLe64(out, 44);     // size of the rest of the record
        appendLe16(out, 0x031E); // made by
        appendLe16(out, 45);     // needed
        appendLe32(out, 0);      // this disk
        appendLe32(out, 0);      // disk of the directory
        // Entries on this disk, then in total. Both are the true count, whatever totalEntries
        // says.
        appendLe64(out, entries_.size());
        appendLe64(out, entries_.size());
        appendLe64(out, zip64DirectorySize.value_or(where.directorySize));
        appendLe64(out, zip64DirectoryOffset.value_or(where.directoryOffset));
        if (zip64Locator) {
            where.locatorOffset = out.size();
            appendLe32(out, 0x07064b50);
            appendLe32(out, 0); // disk of the ZIP64 record
            // Points at the start of the record just written. The locator is 20 bytes long and
            // ends where the end record begins.
            appendLe64(out, *where.zip64EndOffset);
            appendLe32(out, 1); // total disks
        }
    }
    where.endOffset = out.size();
    // All ones in the end record tell readers to take the real values from the ZIP64 record.
    const auto count = static_cast<std::uint16_t>(zip64End ? 0xFFFF : entries_.size());
    std::string end =
        endRecord(totalEntries.value_or(count),
                  directorySize.value_or(
                      zip64End ? 0xFFFFFFFF : static_cast<std::uint32_t>(where.directorySize)),
                  directoryOffset.value_or(
                      zip64End ? 0xFFFFFFFF : static_cast<std::uint32_t>(where.directoryOffset)),
                  comment);
    // The length field follows 20 bytes of fixed fields (4 + 4 × 2 + 2 × 4). Only the field
    // changes; the comment is still written in full.
    if (commentLength) {
        patchLe16(end, 20, *commentLength);
    }
    out += end;
    if (layout) {
        *layout = std::move(where);
    }
    return out;
}

void ZipWriter::write(const std::filesystem::path& path, ZipLayout* layout) const {
    writeFile(path, bytes(layout));
}

// Call this after the last entry is added, since the overrides hold offsets from the archive as it
// is now.
void splitDirectories(ZipWriter& zip, std::size_t count) {
    zip.zip64End = true;
    ZipLayout layout;
    (void)zip.bytes(&layout);
    // The short directory ends where the first left-out header starts: with three entries and a
    // count of 1, it ends at the second header. A count that reaches all entries gives the whole
    // directory.
    const std::uint64_t end = count < layout.centralHeaderOffsets.size()
                                  ? layout.centralHeaderOffsets[count]
                                  : layout.directoryOffset + layout.directorySize;
    zip.totalEntries = static_cast<std::uint16_t>(count);
    zip.directoryOffset = static_cast<std::uint32_t>(layout.directoryOffset);
    zip.directorySize = static_cast<std::uint32_t>(end - layout.directoryOffset);
}

// The count is written twice, for this disk and in total, because the archive has one disk.
std::string endRecord(std::uint16_t totalEntries, std::uint32_t directorySize,
                      std::uint32_t directoryOffset, std::string_view comment) {
    std::string out;
    appendLe32(out, 0x06054b50);
    appendLe16(out, 0); // this disk
    appendLe16(out, 0); // disk of the directory
    appendLe16(out, totalEntries);
    appendLe16(out, totalEntries);
    appendLe32(out, directorySize);
    appendLe32(out, directoryOffset);
    appendLe16(out, static_cast<std::uint16_t>(comment.size()));
    out.append(comment);
    return out;
}

} // namespace bramlet::test
