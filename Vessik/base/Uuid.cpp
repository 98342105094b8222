/*
 * Creates, reads and prints UUIDs held as raw bytes. Random values and printing go through
 * libuuid, while parsing is done by hand to keep the accepted form strict. Parsing takes hex
 * digits in either case, but printing gives capitals, so lower-case input does not come back
 * unchanged.
 */
#include "Vessik/base/Uuid.hpp"

#include <cstring>
#include <uuid/uuid.h>

namespace vessik {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isHyphenPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

} // namespace

Uuid Uuid::random() {
    uuid_t raw;
    uuid_generate_random(raw);
    Uuid result;
    std::memcpy(result.bytes.data(), raw, result.bytes.size());
    return result;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // Only the hyphenated 8-4-4-4-12 form; no braces, prefixes or surrounding space.
    if (text.size() != 36) {
        return std::nullopt;
    }
    Uuid result;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        // Each group has an even number of digits, so a pair never crosses a hyphen and i + 1
        // stays within the 36 characters. "3f" gives 3 << 4 | 15 = 63.
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        result.bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return result;
}

std::string Uuid::toString() const {
    uuid_t raw;
    std::memcpy(raw, bytes.data(), bytes.size());
    // Room for 36 characters and the terminating zero, which the returned string leaves out.
    char text[37];
    uuid_unparse_upper(raw, text);
    return std::string(text, 36);
}

} // namespace vessik
