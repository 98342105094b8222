/*
 * Builds a cpio archive in memory, either in the octal odc layout or in the hexadecimal newc
 * layout with its four-byte alignment. Entries are written in the order given, with inode numbers
 * counting up from 1, and a trailer entry closes the archive.
 */
#include "tests/support/CpioWriter.hpp"

#include <cstdio>
#include <stdexcept>

namespace bramlet::test {

namespace {

// Pads with zeros to the exact width: 8 in six octal digits is "000010". The printf width is only
// a minimum, so a larger value comes out longer and is caught by the size check: 262144 needs
// seven octal digits and throws for a width of six.
std::string field(std::uint64_t value, int width, int base) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, base == 8 ? "%0*llo" : "%0*llX", width,
                  static_cast<unsigned long long>(value));
    std::string text(buffer);
    if (text.size() != static_cast<std::size_t>(width)) {
        throw std::invalid_argument("cpio field does not fit");
    }
    return text;
}

std::uint32_t fullMode(const CpioFileEntry& entry) {
    // A raw mode other than zero is used untouched. Otherwise the type bits are added, so a file
    // with mode 0644 becomes 0100644.
    if (entry.rawMode != 0) {
        return entry.rawMode;
    }
    switch (entry.type) {
    case CpioType::directory:
        return 0040000 | entry.mode;
    case CpioType::symlink:
        return 0120000 | entry.mode;
    case CpioType::file:
        break;
    }
    return 0100000 | entry.mode;
}

void pad(std::string& out, std::size_t alignment) {
    while (out.size() % alignment != 0) {
        out.push_back('\0');
    }
}

void append(std::string& out, const CpioFileEntry& entry, std::uint32_t mode, std::uint32_t ino,
            CpioFormat format) {
    // Counts the terminating zero byte, so the name "a" has size 2.
    const std::uint64_t nameSize = entry.name.size() + 1;
    const std::uint64_t nlink = (mode & 0170000) == 0040000 ? 2 : 1;
    if (format == CpioFormat::odc) {
        out += "070707" + field(0, 6, 8) + field(ino, 6, 8) + field(mode, 6, 8) +
               field(entry.uid, 6, 8) + field(entry.gid, 6, 8) + field(nlink, 6, 8) +
               field(0, 6, 8) + field(entry.mtime, 11, 8) + field(nameSize, 6, 8) +
               field(entry.content.size(), 11, 8);
        out += entry.name;
        out.push_back('\0');
        out += entry.content;
        return;
    }
    out += "070701" + field(ino, 8, 16) + field(mode, 8, 16) + field(entry.uid, 8, 16) +
           field(entry.gid, 8, 16) + field(nlink, 8, 16) + field(entry.mtime, 8, 16) +
           field(entry.content.size(), 8, 16) + field(0, 8, 16) + field(0, 8, 16) +
           field(0, 8, 16) + field(0, 8, 16) + field(nameSize, 8, 16) + field(0, 8, 16);
    out += entry.name;
    out.push_back('\0');
    // The header takes 110 bytes. The name "a" brings that to 112 and needs no padding, while "ab"
    // gives 113 and gets three zero bytes. Padding the content as well keeps the next header
    // aligned, on which this count from the start of the archive relies.
    pad(out, 4);
    out += entry.content;
    pad(out, 4);
}

} // namespace

std::string writeCpio(const std::vector<CpioFileEntry>& entries, CpioFormat format) {
    std::string out;
    std::uint32_t ino = 1;
    for (const CpioFileEntry& entry : entries) {
        append(out, entry, fullMode(entry), ino++, format);
    }
    // The trailer's mode is passed as 0 directly, because fullMode() would add the bits of a
    // regular file.
    append(out, CpioFileEntry{.name = "TRAILER!!!"}, 0, 0, format);
    return out;
}

} // namespace bramlet::test
