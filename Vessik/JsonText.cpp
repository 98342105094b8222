#include "Vessik/JsonText.hpp"

#include "Vessik/PluginProblem.hpp"

namespace vessik::JsonText {

std::string compact(const nlohmann::json& value) {
    std::string text;
    try {
        text = value.dump();
    } catch (const nlohmann::json::exception&) {
        throw PluginProblem("A text could not be written as JSON because it is not valid UTF-8.");
    }
    // A solidus can only stand inside a string in JSON text, so escaping every one in the
    // output escapes exactly the solidi of the texts.
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '/') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

nlohmann::json parse(std::string_view bytes, std::string_view what) {
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception&) {
        throw PluginProblem("The " + std::string(what) + " is not valid JSON.");
    }
}

} // namespace vessik::JsonText
