/*
 * Joins a count and a singular noun, adding "s" for every count but 1.
 */
#include "Vessik/base/PluralText.hpp"

namespace vessik {

std::string pluralized(std::int64_t count, std::string_view noun) {
    std::string text = std::to_string(count);
    text += ' ';
    text += noun;
    if (count != 1) {
        text += 's';
    }
    return text;
}

} // namespace vessik
