/*
 * Produces minimal Mach-O images: headers with no load commands or code. thin() writes a single
 * header in either byte order, and fat() lays several images behind an architecture table, using
 * thin() for a slice that brings no bytes of its own.
 */
#include "tests/support/MachOBytes.hpp"

namespace bramlet::test::MachOBytes {
namespace {

void append(std::string& out, std::uint64_t value, int bytes, ByteOrder order) {
    for (int i = 0; i < bytes; ++i) {
        // Big-endian puts the highest byte first: for four bytes the shifts run 24, 16, 8, 0, and
        // for little-endian the reverse.
        int shift = order == ByteOrder::big ? 8 * (bytes - 1 - i) : 8 * i;
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

void append32(std::string& out, std::uint32_t value, ByteOrder order) {
    append(out, value, 4, order);
}

} // namespace

std::string thin(std::uint32_t cpuType, ThinOptions options) {
    std::string out;
    append32(out, options.is64 ? 0xfeedfacf : 0xfeedface, options.order);
    append32(out, cpuType, options.order);
    append32(out, options.cpuSubtype, options.order);
    append32(out, options.fileType, options.order);
    append32(out, 0, options.order); // ncmds
    append32(out, 0, options.order); // sizeofcmds
    append32(out, 0, options.order); // flags
    // The 64-bit header has one more field, making it 32 bytes long instead of 28.
    if (options.is64)
        append32(out, 0, options.order); // reserved
    return out;
}

std::string fat(const std::vector<Slice>& slices, FatOptions options) {
    const ByteOrder big = ByteOrder::big;
    // The alignment is an exponent, as in the file format: 14 means 16384 bytes.
    const std::uint64_t align = std::uint64_t{1} << options.alignment;
    std::vector<std::string> bodies;
    for (const Slice& slice : slices)
        bodies.push_back(
            slice.bytes.value_or(thin(slice.cpuType, {.cpuSubtype = slice.cpuSubtype})));

    std::string out;
    append32(out, options.fat64 ? 0xcafebabf : 0xcafebabe, big);
    // An overriding count changes only this field; the table and bodies still follow the slices
    // given.
    append32(out, options.count.value_or(static_cast<std::uint32_t>(slices.size())), big);
    const std::uint64_t tableEnd = 8 + slices.size() * (options.fat64 ? 32 : 20);
    // Rounds up to the alignment. Two 32-bit entries end at 8 + 2 * 20 = 48, so with alignment 14
    // the first body starts at 16384, and after 32 bytes of it the second starts at 32768.
    std::uint64_t offset = (tableEnd + align - 1) / align * align;
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        offsets.push_back(offset);
        append32(out, slices[i].cpuType, big);
        append32(out, slices[i].cpuSubtype, big);
        append(out, offset, options.fat64 ? 8 : 4, big);
        append(out, bodies[i].size(), options.fat64 ? 8 : 4, big);
        append32(out, options.alignment, big);
        if (options.fat64)
            append32(out, 0, big); // reserved
        offset = (offset + bodies[i].size() + align - 1) / align * align;
    }
    for (std::size_t i = 0; i < slices.size(); ++i) {
        // Fills the gap with zeros up to the offset promised in the table. Offsets never lie
        // before the current end, so nothing is cut off.
        out.resize(offsets[i], '\0');
        out += bodies[i];
    }
    return out;
}

} // namespace bramlet::test::MachOBytes
