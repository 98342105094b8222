// ZIP archives: the library's own reader of the central directory, which refuses archives that
// could write outside their folder or through a link, whose directory is damaged or implausibly
// large, or that would not fit on the disk; and the extraction, which is left to the copy tool.
//
// These operations belong to the ArchiveScanner namespace (input expansion calls them); names
// and link targets are decoded as UTF-8 with U+FFFD for ill-formed bytes, whatever the archive's
// language-encoding flag says. Failures the reader detects are PluginProblem; errors of the
// platform pass through as std::system_error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

class ArchiveSession;
class FileDescriptor;

namespace ArchiveScanner {

// What an inspected archive holds: its entries (folders, links and files alike) and their total
// uncompressed size.
struct ZipContents {
    std::uint64_t entries = 0;
    std::int64_t bytes = 0;
};

// Checks the archive as described above, and also that no two entries share bytes of the file
// (nor an entry the central directory's). Never reads or inflates the contents of ordinary
// entries.
ZipContents inspectZipContents(const std::filesystem::path& zip);
// The total uncompressed size of an inspected archive's entries.
std::int64_t inspectZip(const std::filesystem::path& zip);

// What the ZIP archives of one input may still hold in all their layers together, each layer
// charged before it is extracted: each layer multiplies what the one above holds.
class ZipBudget {
public:
    ZipBudget();
    ZipBudget(std::uint64_t entries, std::int64_t bytes) : entries_(entries), bytes_(bytes) {}

    // Takes the archive's entries and bytes from what is left, or throws PluginProblem when
    // either would run out.
    void charge(const ZipContents& contents);

private:
    std::uint64_t entries_;
    std::int64_t bytes_;
};

// Inspects the archive, makes a "plugin-zip-" folder in the session, checks the free space,
// charges the archive to the budget and has "/usr/bin/ditto -x -k <zip> <folder>" extract into
// it (900 s).
// Returns the folder; it stays registered with the session whatever fails after it was made.
std::filesystem::path extractZip(const std::filesystem::path& zip, ArchiveSession& session,
                                 ZipBudget& budget);

// The target of a link entry: its local header at `localHeaderOffset`, then at most 4096 stored
// bytes, stored (method 0) or raw-deflated (method 8, at most 2048 bytes inflated).
std::string readZipLinkTarget(const FileDescriptor& file, std::uint64_t localHeaderOffset,
                              std::uint64_t compressedSize, std::uint16_t method);

// The name split at every "/", empty and "." parts dropped; ".." parts stay. A backslash is an
// ordinary character.
std::vector<std::string> zipPathComponents(std::string_view path);

// Throws "Not enough disk space. The ZIP expands to <x.x GB> and <y.y GB> is free." unless
// `freeBytes` holds the expanded size plus the 2 GiB headroom (a sum beyond the signed 64-bit
// range never fits).
void requireSpaceForZip(std::int64_t expandedBytes, std::int64_t freeBytes);

} // namespace ArchiveScanner
} // namespace vessik
