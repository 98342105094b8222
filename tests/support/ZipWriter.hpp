// Builds ZIP archives byte by byte for tests: every header field can be set or overridden, so a
// test can make exactly the damaged, hostile or unusual archive it needs (ZIP64 records and
// extra fields, comments of any length, links stored or deflated, broken directories).
//
// Defaults give a well-formed archive that Info-ZIP and Python's zipfile read: entries made on
// Unix (mode in the upper 16 bits of the external attributes), CRC-32 and sizes computed,
// deflate written raw (method 8).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramlet::test {

void appendLe16(std::string& out, std::uint16_t value);
void appendLe32(std::string& out, std::uint32_t value);
void appendLe64(std::string& out, std::uint64_t value);
// Overwrites bytes at `offset` of an archive built earlier (for breaking it afterwards).
void patchLe16(std::string& bytes, std::size_t offset, std::uint16_t value);
void patchLe32(std::string& bytes, std::size_t offset, std::uint32_t value);
void patchLe64(std::string& bytes, std::size_t offset, std::uint64_t value);

// Raw deflate (no zlib wrapper), as ZIP method 8 stores it.
std::string rawDeflate(std::string_view data);

// An extra-field block: identifier, 16-bit size, data.
std::string extraBlock(std::uint16_t id, std::string_view data);

struct ZipEntry {
    std::string name;
    std::string content;      // the entry's uncompressed bytes
    std::uint16_t method = 0; // 0 stored, 8 deflated by the writer; any other: `content` as is
    std::uint16_t flags = 0;  // bit 0: encrypted
    std::uint16_t versionMadeBy = 0x031E; // host 3 (Unix), version 3.0
    std::uint16_t versionNeeded = 20;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0x0021; // 1980-01-01
    std::uint32_t externalAttributes = 0;
    std::string centralExtra; // written after the ZIP64 block, when there is one
    std::string localExtra;
    std::string comment;

    // Overrides of computed central-header fields.
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> compressedSize;
    std::optional<std::uint32_t> uncompressedSize;
    std::optional<std::uint32_t> localHeaderOffset;
    // Bytes written as the entry's data instead of `content` compressed by `method`.
    std::optional<std::string> data;

    // ZIP64: the central header's sizes and offset read 0xFFFFFFFF and a ZIP64 block holds the
    // real values (each may be overridden); the local header gets a ZIP64 block for the sizes.
    bool zip64 = false;
    std::optional<std::uint64_t> zip64UncompressedSize;
    std::optional<std::uint64_t> zip64CompressedSize;
    std::optional<std::uint64_t> zip64LocalHeaderOffset;
};

// Where the writer put things, for tests that patch bytes afterwards.
struct ZipLayout {
    std::vector<std::uint64_t> localHeaderOffsets;
    std::vector<std::uint64_t> centralHeaderOffsets;
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    std::optional<std::uint64_t> zip64EndOffset;
    std::optional<std::uint64_t> locatorOffset;
    std::uint64_t endOffset = 0; // the end of central directory record
};

class ZipWriter {
public:
    ZipEntry& add(ZipEntry entry);
    ZipEntry& file(std::string name, std::string content, std::uint32_t mode = 0644,
                   std::uint16_t method = 0);
    ZipEntry& folder(std::string name, std::uint32_t mode = 0755); // name should end in "/"
    ZipEntry& link(std::string name, std::string target, std::uint16_t method = 0);

    std::vector<ZipEntry>& entries() { return entries_; }

    std::string prefix;  // bytes before the first local header
    std::string comment; // the archive comment; its length field is written as comment.size()
    std::optional<std::uint16_t> commentLength; // override of that length field

    // ZIP64 end record and locator; the end record's fields then read 0xFFFF / 0xFFFFFFFF.
    bool zip64End = false;
    bool zip64Locator = true; // with zip64End: write the locator (false: record only)
    // Overrides of the end record's fields.
    std::optional<std::uint16_t> totalEntries;
    std::optional<std::uint32_t> directorySize;
    std::optional<std::uint32_t> directoryOffset;
    // Overrides of the ZIP64 record's directory size and offset.
    std::optional<std::uint64_t> zip64DirectorySize;
    std::optional<std::uint64_t> zip64DirectoryOffset;

    std::string bytes(ZipLayout* layout = nullptr) const;
    void write(const std::filesystem::path& path, ZipLayout* layout = nullptr) const;

private:
    std::vector<ZipEntry> entries_;
};

// Gives the archive a ZIP64 record over all its entries and an end record whose 32-bit fields
// describe only the first `count` of them: two directories in one file, for the readers to
// disagree on.
void splitDirectories(ZipWriter& zip, std::size_t count);

// A bare end of central directory record (22 bytes plus comment).
std::string endRecord(std::uint16_t totalEntries, std::uint32_t directorySize,
                      std::uint32_t directoryOffset, std::string_view comment = {});

} // namespace bramlet::test
