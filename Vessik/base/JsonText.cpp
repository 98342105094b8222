/*
 * Writes JSON values as text and reads them back, turning the library's exceptions on bad text
 * into PluginProblem. Both writers build the whole document first and then escape its solidi in
 * one last pass, so no earlier step may write "\/" itself.
 */
#include "Vessik/base/JsonText.hpp"

#include "Vessik/base/PluginProblem.hpp"

#include <cmath>

namespace vessik::JsonText {

namespace {

std::string dumped(const nlohmann::json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception&) {
        throw PluginProblem("A text could not be written as JSON because it is not valid UTF-8.");
    }
}

// A solidus can only stand inside a string in JSON text, so escaping every one in the output
// escapes exactly the solidi of the texts.
std::string withEscapedSolidi(const std::string& text) {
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

// Appends at the end of `out` without indenting the first line, which the caller has already
// placed; `indent` is the column of the closing bracket. Empty containers fall through to the last
// line, which gives "{}" or "[]".
void writePretty(const nlohmann::json& value, std::size_t indent, std::string& out) {
    const std::string inner(indent + 2, ' ');
    if (value.is_object() && !value.empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            out += first ? "" : ",\n";
            first = false;
            // Wrapping the key in a JSON value gives it quotes and escapes like any other text.
            out += inner + dumped(nlohmann::json(key)) + " : ";
            writePretty(member, indent + 2, out);
        }
        out += "\n" + std::string(indent, ' ') + "}";
        return;
    }
    if (value.is_array() && !value.empty()) {
        out += "[\n";
        bool first = true;
        for (const nlohmann::json& element : value) {
            out += first ? "" : ",\n";
            first = false;
            out += inner;
            writePretty(element, indent + 2, out);
        }
        out += "\n" + std::string(indent, ' ') + "]";
        return;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Below 2^53 the cast to long long is exact. 2.0 becomes "2", while 0.5, 1e16 and
        // non-finite numbers go to dump, which writes the last as null.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 0x1p53) {
            out += std::to_string(static_cast<long long>(number));
            return;
        }
    }
    out += dumped(value);
}

} // namespace

std::string compact(const nlohmann::json& value) {
    return withEscapedSolidi(dumped(value));
}

std::string pretty(const nlohmann::json& value) {
    std::string out;
    writePretty(value, 0, out);
    return withEscapedSolidi(out);
}

nlohmann::json parse(std::string_view bytes, std::string_view what) {
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception&) {
        throw PluginProblem("The " + std::string(what) + " is not valid JSON.");
    }
}

} // namespace vessik::JsonText
