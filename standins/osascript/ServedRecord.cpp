/*
 * Parses the record strictly, line by line, in any key order, and gives up at the first line that
 * does not fit, so a caller never sees a half-filled record.
 */
#include "osascript/ServedRecord.hpp"

#include <charconv>

namespace standin::osascript {

std::optional<ServedRecord> parseServedRecord(std::string_view text) {
    ServedRecord record;
    bool hasRoot = false, hasUser = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt; // every line ends with a line feed, so a cut record is refused
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Splits at the first space only, so "root /srv/my mac" keeps "/srv/my mac" as its value.
        const auto space = line.find(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = line.substr(0, space), value = line.substr(space + 1);
        // A repeated key fails its has-test and drops through to the final else, which refuses the
        // record.
        if (key == "root" && !hasRoot && !value.empty()) {
            record.root = value;
            hasRoot = true;
        } else if (key == "user" && !hasUser) {
            const auto [at, error] =
                std::from_chars(value.data(), value.data() + value.size(), record.user);
            // The number must fill the whole value: "501x" stops at the x and is refused, as are
            // "-1" and a number too large for uid_t.
            if (error != std::errc() || at != value.data() + value.size()) {
                return std::nullopt;
            }
            hasUser = true;
        } else if (key == "answer" && !record.answer &&
                   (value == "approve" || value == "cancel" || value == "deny")) {
            record.answer = std::string(value);
        } else {
            return std::nullopt;
        }
    }
    if (!hasRoot || !hasUser) {
        return std::nullopt;
    }
    return record;
}

} // namespace standin::osascript
