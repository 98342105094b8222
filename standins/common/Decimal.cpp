/*
 * Parses with std::from_chars, which takes no leading space or plus sign, and refuses text left
 * unread, as in "12a".
 */
#include "common/Decimal.hpp"

#include <charconv>
#include <system_error>

namespace standin {

std::optional<std::uint64_t> parseDecimal(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace standin
