// Reading tool output line by line, as the signature checks need it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vessik::TextLines {

// Splits UTF-8 text at every line break (LF, CR, CR LF as one, VT, FF, NEL U+0085, U+2028,
// U+2029) and drops the empty lines.
std::vector<std::string> nonEmptyLines(std::string_view text);

// Removes horizontal white space (tab and the Unicode space separators) at both ends.
std::string trimmedHorizontalSpace(std::string_view text);

// The parts with the separator between each two ("" for no parts).
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

} // namespace vessik::TextLines
