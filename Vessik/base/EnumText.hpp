// Enumerations that files hold as fixed texts. Each value's text is its entry in one table indexed
// by the value, so writing and reading a value always agree.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vessik {

// The value whose entry in `texts` is exactly `text` (byte for byte), or std::nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> enumFromText(const std::string_view (&texts)[N], std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

} // namespace vessik
