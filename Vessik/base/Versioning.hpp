// Bundle Info.plist values and version comparison.
//
// Versions are texts. They are ordered only when they are dot-separated runs of ASCII digits
// (missing trailing components count as 0); any other text is equal only to an identical text,
// and an absent or empty version is equal to nothing, not even to another empty one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

namespace Text {
class Regex;
}

namespace Versioning {

// The trimmed value of `key` (exact, case-sensitive) in "<bundle>/Contents/Info.plist"; absent
// when the file is unreadable, not a property list, has no dictionary at its root, lacks the key
// or the value is blank. Never throws.
std::optional<std::string> infoPlistValue(const std::filesystem::path& bundleFolder,
                                          std::string_view key);

// The values of several keys, each as infoPlistValue gives it, from one read and one parse of
// "Contents/Info.plist" under the bundle folder opened as `bundleFolderFd`.
std::vector<std::optional<std::string>> infoPlistValues(int bundleFolderFd,
                                                        std::span<const std::string_view> keys);

// "10.2.31" reads as {10, 2, 31}; empty for an absent, empty or non-orderable text, and for a
// component too large for 64 bits (never a partial reading).
std::vector<std::int64_t> components(std::optional<std::string_view> version);

// -1, 0 or 1; the shorter list is padded with zeros.
int compare(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);

bool isSameVersion(std::optional<std::string_view> a, std::optional<std::string_view> b);
bool isNewer(std::optional<std::string_view> first, std::optional<std::string_view> second);
bool isSameOrNewer(std::optional<std::string_view> first, std::optional<std::string_view> second);

// "^[0-9]+(?:\.[0-9]+)*$", case-sensitive, compiled once and shared.
const Text::Regex& versionPattern();

} // namespace Versioning
} // namespace vessik
