// Reading one value of a property list (XML or binary), as bundles carry in Contents/Info.plist.
// A probe: every problem (unreadable, not a regular file, larger than
// PluginConstants::maxMetadataBytes, not a property list, no dictionary at the root, no such
// key) gives no value, and nothing here throws.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vessik::InfoPlist {

// The key's value as text, untrimmed: a string as it is, an integer in decimal, a real in its
// shortest decimal form, a boolean as "1" or "0". Other kinds of value give none.
std::optional<std::string> valueFromBytes(std::string_view plistBytes, std::string_view key);

std::optional<std::string> valueFromFile(const std::filesystem::path& plistFile,
                                         std::string_view key);

} // namespace vessik::InfoPlist
