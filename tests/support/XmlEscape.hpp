// Escaping of text for the XML that the fixture builders write (tables of contents,
// Distribution files), so that one rule serves every builder.
#pragma once

#include <string>
#include <string_view>

namespace bramlet::test {

// The text with & < > and " replaced by their entities: safe in element text and in
// double-quoted attribute values.
std::string escapeXml(std::string_view text);

} // namespace bramlet::test
