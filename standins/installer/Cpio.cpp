/*
 * Splits a cpio archive held in memory into its entries, accepting the octal "070707" and the
 * hexadecimal "070701" header forms. readCpio walks from header to header, and readHeader reduces
 * both forms to one Header that carries the form's size and alignment, so the walk itself needs no
 * cases. Each length is checked against the bytes left before it is used. Any violation throws
 * CpioError, so no partial list is returned.
 */
#include "installer/Cpio.hpp"

namespace installer {

namespace {

// Digits must fill the whole field; blanks and signs are refused. The widest fields used here, 11
// octal digits (33 bits) and 8 hexadecimal ones (32 bits), cannot overflow the result.
std::uint64_t number(std::string_view field, int base) {
    std::uint64_t value = 0;
    for (char c : field) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            throw CpioError("malformed cpio header");
        }
        // Catches 8 and 9 in octal fields, which the first branch lets through.
        if (digit >= base) {
            throw CpioError("malformed cpio header");
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// Rounds up to the next multiple: 117 with alignment 4 gives 120 / 4 * 4 = 120, and 120 stays 120.
// Alignment 1 changes nothing.
std::size_t padded(std::size_t offset, std::size_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

struct Header {
    std::uint64_t mode, uid, gid, nameSize, fileSize;
    std::size_t headerSize;
    std::size_t alignment;
};

Header readHeader(std::string_view archive, std::size_t pos) {
    const std::string_view magic = archive.substr(pos, 6);
    if (magic == "070707") {
        constexpr std::size_t headerSize = 76;
        if (archive.size() - pos < headerSize) {
            throw CpioError("truncated cpio header");
        }
        const std::string_view h = archive.substr(pos, headerSize);
        // The values follow the member order of Header, so nameSize comes before fileSize here and
        // in the other form.
        return {number(h.substr(18, 6), 8),
                number(h.substr(24, 6), 8),
                number(h.substr(30, 6), 8),
                number(h.substr(59, 6), 8),
                number(h.substr(65, 11), 8),
                headerSize,
                1};
    }
    if (magic == "070701") {
        constexpr std::size_t headerSize = 110;
        if (archive.size() - pos < headerSize) {
            throw CpioError("truncated cpio header");
        }
        const std::string_view h = archive.substr(pos, headerSize);
        // Fields are 8 digits wide after the 6-byte magic, so field(11), the name size, starts at
        // 6 + 88 = 94.
        auto field = [&](int index) { return number(h.substr(6 + 8 * index, 8), 16); };
        return {field(1), field(2), field(3), field(11), field(6), headerSize, 4};
    }
    throw CpioError("unsupported cpio header");
}

} // namespace

std::vector<CpioEntry> readCpio(std::string_view archive) {
    std::vector<CpioEntry> entries;
    std::size_t pos = 0;
    while (true) {
        if (pos >= archive.size()) {
            throw CpioError("cpio archive without trailer");
        }
        const Header header = readHeader(archive, pos);
        const std::size_t nameStart = pos + header.headerSize;
        // Comparing with the remaining bytes avoids a sum that a huge size could overflow.
        // Refusing zero also keeps stored.back() valid below.
        if (header.nameSize == 0 || header.nameSize > archive.size() - nameStart) {
            throw CpioError("truncated cpio entry name");
        }
        const std::string_view stored = archive.substr(nameStart, header.nameSize);
        // The stored size includes the terminating NUL, which must be the only one, so that no
        // name hides text behind an early end.
        if (stored.back() != '\0' || stored.find('\0') != stored.size() - 1) {
            throw CpioError("malformed cpio entry name");
        }
        const std::string_view name = stored.substr(0, stored.size() - 1);
        const std::size_t dataStart = padded(nameStart + header.nameSize, header.alignment);
        if (dataStart > archive.size() || header.fileSize > archive.size() - dataStart) {
            throw CpioError("truncated cpio entry " + std::string(name));
        }
        if (name == "TRAILER!!!") {
            return entries;
        }
        entries.push_back({std::string(name), static_cast<std::uint32_t>(header.mode),
                           static_cast<std::uint32_t>(header.uid),
                           static_cast<std::uint32_t>(header.gid),
                           archive.substr(dataStart, header.fileSize)});
        // Padding may move pos past the end of the archive; the check at the top of the loop then
        // reports the absent trailer.
        pos = padded(dataStart + header.fileSize, header.alignment);
    }
}

} // namespace installer
