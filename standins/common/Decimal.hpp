// Unsigned decimal numbers in the files the stand-ins read (tables of contents, signatures,
// Distribution files).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace standin {

// The text as an unsigned decimal number: digits only, all of the text, no sign or space;
// std::nullopt otherwise, and when the number does not fit in 64 bits.
std::optional<std::uint64_t> parseDecimal(std::string_view text);

} // namespace standin
