/*
 * Splits text into lines, trims and joins them by comparing raw UTF-8 bytes, without ICU. Two
 * helpers report how many bytes a line break or a space takes at a position, with 0 meaning none,
 * and the public functions advance by that length. Both helpers read the byte at their position,
 * so it must lie inside the text.
 */
#include "Vessik/base/TextLines.hpp"

namespace vessik::TextLines {

namespace {

// Length of the line break at `i`, or 0.
std::size_t breakLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
        return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    }
    if (c == '\n' || c == 0x0B || c == 0x0C) {
        return 1;
    }
    const std::string_view rest = text.substr(i);
    // These patterns begin with a lead byte, so stepping through the text byte by byte cannot
    // match in the middle of another character.
    if (rest.starts_with("\xC2\x85")) {
        return 2;
    }
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        return 3;
    }
    return 0;
}

// Length of the horizontal space character starting at `i`, or 0: tab, space, U+00A0, U+1680,
// U+2000..U+200A, U+202F, U+205F, U+3000.
std::size_t spaceLengthAt(std::string_view text, std::size_t i) {
    const std::string_view rest = text.substr(i);
    if (rest[0] == ' ' || rest[0] == '\t') {
        return 1;
    }
    if (rest.starts_with("\xC2\xA0")) {
        return 2;
    }
    if (rest.starts_with("\xE1\x9A\x80") || rest.starts_with("\xE2\x80\xAF") ||
        rest.starts_with("\xE2\x81\x9F") || rest.starts_with("\xE3\x80\x80")) {
        return 3;
    }
    // Covers E2 80 80 to E2 80 8A; the separators U+2028 and U+2029 end in A8 and A9 and stay line
    // breaks.
    if (rest.size() >= 3 && rest.starts_with("\xE2\x80") &&
        static_cast<unsigned char>(rest[2]) >= 0x80 &&
        static_cast<unsigned char>(rest[2]) <= 0x8A) {
        return 3;
    }
    return 0;
}

// Length of the horizontal space character that ends at `end`, or 0.
std::size_t spaceLengthBefore(std::string_view text, std::size_t end) {
    for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
        // The length must match exactly. For a final C2 A0, one byte back finds only A0 and gives
        // 0, while two bytes back gives 2.
        if (spaceLengthAt(text, end - length) == length) {
            return length;
        }
    }
    return 0;
}

} // namespace

std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = breakLength(text, i)) {
            // In "a\r\n\nb" the second break starts where the line does, so nothing is added. A
            // line holding only spaces is kept.
            if (i > start) {
                lines.emplace_back(text.substr(start, i - start));
            }
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // The last line needs no break after it.
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::string trimmedHorizontalSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t length = spaceLengthAt(text, begin);
        if (length == 0) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t length = spaceLengthBefore(text, end);
        if (length == 0) {
            break;
        }
        end -= length;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

} // namespace vessik::TextLines
