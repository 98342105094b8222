/*
 * Copies the text in one pass and writes an entity for each of the four characters, so the
 * ampersands it adds are not escaped again; apostrophes pass through unchanged.
 */
#include "tests/support/XmlEscape.hpp"

namespace bramlet::test {

std::string escapeXml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace bramlet::test
