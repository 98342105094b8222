// Reading one value of a property list (XML or binary), as bundles carry in Contents/Info.plist.
// A probe: every problem (unreadable, not a regular file, larger than
// PluginConstants::maxMetadataBytes, not a property list, no dictionary at the root, no such
// key) gives no value, and nothing here throws.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::InfoPlist {

// The key's value as text, untrimmed: a string as it is, an integer in decimal, a real in its
// shortest decimal form, a boolean as "1" or "0". Other kinds of value give none.
std::optional<std::string> valueFromBytes(std::string_view plistBytes, std::string_view key);

std::optional<std::string> valueFromFile(const std::filesystem::path& plistFile,
                                         std::string_view key);

// The key's value only when it is a string, untrimmed; a number or any other kind gives none
// (what a bundle's info-dictionary look-up of a text gives).
std::optional<std::string> stringFromFile(const std::filesystem::path& plistFile,
                                          std::string_view key);

// The values of several keys from one read and one parse, in the keys' order, each as
// valueFromBytes gives it; `relativePath` is opened under the open folder `folderFd`.
std::vector<std::optional<std::string>> valuesFromFileAt(int folderFd, const char* relativePath,
                                                         std::span<const std::string_view> keys);

} // namespace vessik::InfoPlist
