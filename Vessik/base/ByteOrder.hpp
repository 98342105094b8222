// Unsigned integers stored in outside bytes, in either byte order: the ZIP records are
// little-endian, the XAR header big-endian, a Mach-O header either. Every read is checked: one
// that would leave the bytes throws std::out_of_range, so a length test a reader forgot is a
// refused file, never a read past the end of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace vessik::ByteOrder {

namespace detail {

// Out of line, so that the reads themselves stay small enough to be inlined.
[[noreturn]] inline void readPastEnd() {
    throw std::out_of_range("read past the end of the bytes");
}

template <typename Unsigned> Unsigned read(std::string_view bytes, std::size_t offset, bool big) {
    constexpr std::size_t width = sizeof(Unsigned);
    if (offset > bytes.size() || bytes.size() - offset < width) [[unlikely]] {
        readPastEnd();
    }
    Unsigned value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t at = offset + (big ? i : width - 1 - i);
        value = static_cast<Unsigned>(value << 8 | static_cast<unsigned char>(bytes[at]));
    }
    return value;
}

} // namespace detail

inline std::uint16_t littleEndian16(std::string_view bytes, std::size_t offset) {
    return detail::read<std::uint16_t>(bytes, offset, false);
}
inline std::uint32_t littleEndian32(std::string_view bytes, std::size_t offset) {
    return detail::read<std::uint32_t>(bytes, offset, false);
}
inline std::uint64_t littleEndian64(std::string_view bytes, std::size_t offset) {
    return detail::read<std::uint64_t>(bytes, offset, false);
}

inline std::uint16_t bigEndian16(std::string_view bytes, std::size_t offset) {
    return detail::read<std::uint16_t>(bytes, offset, true);
}
inline std::uint32_t bigEndian32(std::string_view bytes, std::size_t offset) {
    return detail::read<std::uint32_t>(bytes, offset, true);
}
inline std::uint64_t bigEndian64(std::string_view bytes, std::size_t offset) {
    return detail::read<std::uint64_t>(bytes, offset, true);
}

} // namespace vessik::ByteOrder
