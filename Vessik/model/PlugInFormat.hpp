// The five plug-in formats with their bundle extensions, folders and name patterns.
//
// Naming: a value type's member in the model (`PlugInFormat.bundleExtension`) is a free function
// taking the value (`bundleExtension(format)`); a labelled initialiser
// (`init(fileExtension:)`) is a factory returning std::optional (`formatFromFileExtension`).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vessik {

namespace Text {
class Regex;
}

enum class PlugInFormat { au, vst3, vst2, aax, clap };

inline constexpr std::array<PlugInFormat, 5> allPlugInFormats = {
    PlugInFormat::au, PlugInFormat::vst3, PlugInFormat::vst2, PlugInFormat::aax,
    PlugInFormat::clap};

// "AU", "VST3", "VST2", "AAX", "CLAP": display text, identity, JSON value, backup folder name.
std::string_view textValue(PlugInFormat format);
std::optional<PlugInFormat> formatFromText(std::string_view text); // exact, case-sensitive

std::string_view bundleExtension(PlugInFormat format);   // ".component", ...
std::string_view systemFolderPath(PlugInFormat format);  // macOS path, "/Library/Audio/..."
std::filesystem::path systemFolder(PlugInFormat format); // real path (through Platform)
std::filesystem::path userFolder(PlugInFormat format);   // home + system path less its "/"
// The same below another home folder (a user's other than the current one).
std::filesystem::path userFolder(PlugInFormat format, const std::filesystem::path& home);
std::string_view namePattern(PlugInFormat format); // ICU pattern, compile case-insensitively
// namePattern compiled case-insensitively once, shared by every thread.
const Text::Regex& nameRegex(PlugInFormat format);

// ".VST3" gives vst3, "vst3" (no dot) gives none.
std::optional<PlugInFormat> formatFromFileExtension(std::string_view extensionWithDot);
// By the extension of the last path component; a trailing "/" is ignored.
std::optional<PlugInFormat> formatFromPath(const std::filesystem::path& path);

} // namespace vessik
