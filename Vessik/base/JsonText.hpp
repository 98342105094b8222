// JSON documents as bytes. The exchange files are compact, carry every object's keys in
// ascending byte order (nlohmann's objects are ordered maps) and write each "/" as "\/";
// characters outside ASCII are written as they are.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vessik::JsonText {

// Compact text with sorted keys and escaped solidi. Throws PluginProblem when a text in the
// value is not valid UTF-8.
std::string compact(const nlohmann::json& value);

// The readable form of documents that people open: sorted keys, one member or element per line,
// nested levels indented by two spaces, " : " between key and value, "[]" and "{}" for empty
// containers, escaped solidi, and numbers with a whole value written without a fraction
// (731000000, not 731000000.0). No final line break. Throws PluginProblem as `compact` does.
std::string pretty(const nlohmann::json& value);

// Parses one JSON document (every escape JSON allows); throws PluginProblem naming `what`.
nlohmann::json parse(std::string_view bytes, std::string_view what);

} // namespace vessik::JsonText
