/*
 * Builds the shell text word by word; commandText leaves all escaping to quoted.
 */
#include "app/coordinator/ShellQuoting.hpp"

namespace bramlet::ShellQuoting {

std::string quoted(std::string_view word) {
    std::string text = "'";
    for (const char c : word) {
        if (c == '\'') {
            // Closes the quote, adds an escaped ' and reopens: it's becomes 'it'\''s'.
            text += "'\\''";
        } else {
            text += c;
        }
    }
    text += '\'';
    return text;
}

std::string commandText(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        // Even an empty word adds '', so only the first goes without a space.
        if (!text.empty()) {
            text += ' ';
        }
        text += quoted(word);
    }
    return text;
}

} // namespace bramlet::ShellQuoting
