/*
 * Splits the installer's text into lines, keeps the last of them for the log, and searches for a
 * restart request. That search reads the full text, so it also finds a request in a line that
 * linesToEcho cuts off.
 */
#include "runner/InstallerOutput.hpp"

#include "Vessik/base/Text.hpp"

#include <array>

namespace kestrane {

namespace {

// The UTF-8 line breaks beyond ASCII: NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
constexpr std::array<std::string_view, 3> wideBreaks = {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

// The length of the line break at the start of `rest`, 0 when there is none there.
std::size_t breakLength(std::string_view rest) {
    // `rest` must not be empty, because front() reads its first byte.
    switch (rest.front()) {
    case '\r':
        return rest.size() > 1 && rest[1] == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
        return 1;
    default:
        break;
    }
    for (const std::string_view wide : wideBreaks) {
        if (rest.starts_with(wide)) {
            return wide.size();
        }
    }
    return 0;
}

} // namespace

std::vector<std::string> outputLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t lineStart = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t length = breakLength(text.substr(position));
        if (length == 0) {
            // A step of one byte may land inside a longer character, but the wide breaks start
            // with a lead byte and cannot match there in valid UTF-8.
            ++position;
            continue;
        }
        // In "a\n\nb" the second break starts where the line would, so only "a" and "b" are kept.
        if (position > lineStart) {
            lines.emplace_back(text.substr(lineStart, position - lineStart));
        }
        position += length;
        lineStart = position;
    }
    if (position > lineStart) {
        lines.emplace_back(text.substr(lineStart));
    }
    return lines;
}

std::vector<std::string> linesToEcho(std::string_view text) {
    std::vector<std::string> lines = outputLines(text);
    if (lines.size() > echoedLineCount) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(echoedLineCount));
    }
    return lines;
}

bool requestsRestart(std::string_view text) {
    static const vessik::Text::Regex restart("\\brestart", true);
    return restart.search(text);
}

} // namespace kestrane
