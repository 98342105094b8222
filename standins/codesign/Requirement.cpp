/*
 * Turns the text of a code requirement into a Requirement by splitting it into words and comparing
 * the whole list with two fixed forms. tokens cuts the text, puts the content of the quoted string
 * into its own out parameter and leaves a single '"' word in its place. parseRequirement compares
 * that list, so the amount of white space doesn't matter but the words and their order do.
 */
#include "Requirement.hpp"

#include <vector>

namespace standin::codesign {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Splits into words and one quoted string; std::nullopt on an unterminated or misplaced quote.
std::optional<std::vector<std::string>> tokens(std::string_view text, std::string& quoted,
                                               bool& hasQuoted) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSpace(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            if (hasQuoted) {
                return std::nullopt;
            }
            hasQuoted = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i++];
                // A backslash takes the next character literally, so \" adds a quote without
                // closing the string.
                if (c == '\\' && i < text.size()) {
                    quoted.push_back(text[i++]);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    quoted.push_back(c);
                }
            }
            // The closing quote must end the text or be followed by white space: "T"x is refused.
            if (!closed || (i < text.size() && !isSpace(text[i]))) {
                return std::nullopt;
            }
            // Bare words stop at a quote, so this word can only stand for the quoted string.
            words.emplace_back("\"");
            continue;
        }
        std::size_t start = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != '"') {
            ++i;
        }
        words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

} // namespace

std::optional<Requirement> parseRequirement(std::string_view text) {
    std::string quoted;
    bool hasQuoted = false;
    const auto words = tokens(text, quoted, hasQuoted);
    if (!words) {
        return std::nullopt;
    }
    if (*words == std::vector<std::string>{"notarized"}) {
        return Requirement{Requirement::notarized, {}};
    }
    const std::vector<std::string> team = {
        "anchor", "apple", "generic", "and", "certificate", "leaf[subject.OU]", "=", "\""};
    if (*words == team) {
        return Requirement{Requirement::developerTeam, quoted};
    }
    return std::nullopt;
}

} // namespace standin::codesign
