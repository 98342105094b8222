/*
 * Reads values from a bundle's property list and orders dotted version texts. Both plist readers
 * share one trimming step and turn exceptions into absent values. The version checks go through
 * components, which gives an empty list for a text it cannot order, and compare, which ranks two
 * lists. Since compare would take an empty list for zero, its callers here rule out empty lists
 * first.
 */
#include "Vessik/base/Versioning.hpp"

#include "Vessik/base/InfoPlist.hpp"
#include "Vessik/base/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace vessik::Versioning {

// Built on the first call, which the language makes thread-safe, and kept until the program ends,
// so the returned reference stays valid.
const Text::Regex& versionPattern() {
    static const Text::Regex pattern = [] {
        try {
            return Text::Regex("^[0-9]+(?:\\.[0-9]+)*$", false);
        } catch (...) {
            // The pattern is a constant; failing to compile it is a broken build.
            std::fputs("Versioning: the version pattern does not compile\n", stderr);
            std::abort();
        }
    }();
    return pattern;
}

namespace {

// A blank value reads as none.
std::optional<std::string> trimmedValue(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    std::string trimmed = Text::trimmedWhitespace(*value);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace

std::optional<std::string> infoPlistValue(const std::filesystem::path& bundleFolder,
                                          std::string_view key) {
    try {
        return trimmedValue(
            InfoPlist::valueFromFile(bundleFolder / "Contents" / "Info.plist", key));
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::optional<std::string>> infoPlistValues(int bundleFolderFd,
                                                        std::span<const std::string_view> keys) {
    try {
        std::vector<std::optional<std::string>> values =
            InfoPlist::valuesFromFileAt(bundleFolderFd, "Contents/Info.plist", keys);
        for (std::optional<std::string>& value : values) {
            value = trimmedValue(value);
        }
        return values;
    } catch (...) {
        // One absent entry per key, so the result can still be indexed by key position after a
        // failure.
        return std::vector<std::optional<std::string>>(keys.size());
    }
}

std::vector<std::int64_t> components(std::optional<std::string_view> version) {
    if (!version || version->empty() || !versionPattern().search(*version)) {
        return {};
    }
    // The pattern's "$" also matches before a final line break; the strict parse below refuses
    // such a piece, so "1.2\n" still gives no reading.
    std::vector<std::int64_t> result;
    std::string_view rest = *version;
    for (;;) {
        const auto dot = rest.find('.');
        const std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) {
            std::int64_t number = 0;
            const auto [end, error] =
                std::from_chars(piece.data(), piece.data() + piece.size(), number);
            // A number past the 64-bit range is an error here, and the components already read are
            // dropped with it: "1.9223372036854775808" gives an empty list, not {1}.
            if (error != std::errc() || end != piece.data() + piece.size()) {
                return {};
            }
            result.push_back(number);
        }
        if (dot == std::string_view::npos) {
            return result;
        }
        rest.remove_prefix(dot + 1);
    }
}

int compare(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        // {1, 2} against {1, 2, 0} gives 0, and {1, 10} against {1, 9} gives 1, since components
        // rank as numbers and not as text.
        const std::int64_t left = i < a.size() ? a[i] : 0;
        const std::int64_t right = i < b.size() ? b[i] : 0;
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

bool isSameVersion(std::optional<std::string_view> a, std::optional<std::string_view> b) {
    if (!a || a->empty() || !b || b->empty()) {
        return false;
    }
    // Text is compared before any parsing, so that one with no numeric reading, such as "2.0b1",
    // still equals itself.
    if (*a == *b || Text::canonicallyEqual(*a, *b)) {
        return true;
    }
    const auto left = components(a);
    const auto right = components(b);
    if (left.empty() || right.empty()) {
        return false;
    }
    return compare(left, right) == 0;
}

bool isNewer(std::optional<std::string_view> first, std::optional<std::string_view> second) {
    const auto left = components(first);
    const auto right = components(second);
    // Without the checks for empty lists, "1.0" would count as newer than "beta", whose empty list
    // compare pads with zeros.
    return !left.empty() && !right.empty() && compare(left, right) == 1;
}

bool isSameOrNewer(std::optional<std::string_view> first, std::optional<std::string_view> second) {
    return isSameVersion(first, second) || isNewer(first, second);
}

} // namespace vessik::Versioning
