/*
 * Keeps the facts about each plug-in format in one table and answers lookups in both directions.
 * Going from a format to a fact is an index into the table; going from text or an extension to a
 * format is a search over allPlugInFormats that returns nothing when no row matches. Folder paths
 * build on the same rows, and the name patterns are compiled on first use and kept.
 */
#include "Vessik/model/PlugInFormat.hpp"

#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/Text.hpp"

#include <cstdlib>

namespace vessik {

namespace {

struct FormatFacts {
    std::string_view text;
    std::string_view extension;
    std::string_view folder;
    std::string_view pattern;
};

// The format's value is the row index, so rows must follow the enum's order. The table is static,
// so the returned reference and its views stay valid.
const FormatFacts& facts(PlugInFormat format) {
    // The lookarounds stop a match inside a longer word: "au" is not found in "audio", where a
    // letter follows. Plain "vst" counts as VST2 unless a 3 follows, so "VST 3" matches the VST3
    // row alone.
    static constexpr FormatFacts table[] = {
        {"AU", ".component", "/Library/Audio/Plug-Ins/Components",
         R"((?<![a-z0-9])(?:au(?:v[23])?|audio[ _-]?units?)(?![a-z0-9]))"},
        {"VST3", ".vst3", "/Library/Audio/Plug-Ins/VST3",
         R"((?<![a-z0-9])(?:vst[ _-]?3)(?![a-z0-9]))"},
        {"VST2", ".vst", "/Library/Audio/Plug-Ins/VST",
         R"((?<![a-z0-9])(?:vst[ _-]?2(?:\.\d)?|vst(?![ _-]?3))(?![a-z0-9]))"},
        {"AAX", ".aaxplugin", "/Library/Application Support/Avid/Audio/Plug-Ins",
         R"((?<![a-z0-9])(?:aax)(?![a-z0-9]))"},
        {"CLAP", ".clap", "/Library/Audio/Plug-Ins/CLAP", R"((?<![a-z0-9])(?:clap)(?![a-z0-9]))"},
    };
    return table[static_cast<std::size_t>(format)];
}

} // namespace

std::string_view textValue(PlugInFormat format) {
    return facts(format).text;
}

std::optional<PlugInFormat> formatFromText(std::string_view text) {
    for (PlugInFormat format : allPlugInFormats) {
        if (facts(format).text == text) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view bundleExtension(PlugInFormat format) {
    return facts(format).extension;
}

std::string_view systemFolderPath(PlugInFormat format) {
    return facts(format).folder;
}

std::filesystem::path systemFolder(PlugInFormat format) {
    return Platform::macPath(systemFolderPath(format));
}

std::filesystem::path userFolder(PlugInFormat format) {
    return userFolder(format, Platform::homeDirectory());
}

std::filesystem::path userFolder(PlugInFormat format, const std::filesystem::path& home) {
    std::string_view relative = systemFolderPath(format);
    // Joining an absolute path would discard home altogether. Without its slash,
    // "/Library/Audio/Plug-Ins/VST3" under "/h" gives "/h/Library/Audio/Plug-Ins/VST3".
    if (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    return home / std::filesystem::path(std::string(relative));
}

std::string_view namePattern(PlugInFormat format) {
    return facts(format).pattern;
}

const Text::Regex& nameRegex(PlugInFormat format) {
    // A local static is initialised once even when threads arrive together, and is only read
    // afterwards. The entries must follow the enum's order, as the format's value picks one.
    static const std::array<Text::Regex, allPlugInFormats.size()> compiled = [] {
        try {
            return std::array<Text::Regex, allPlugInFormats.size()>{
                Text::Regex(namePattern(PlugInFormat::au), true),
                Text::Regex(namePattern(PlugInFormat::vst3), true),
                Text::Regex(namePattern(PlugInFormat::vst2), true),
                Text::Regex(namePattern(PlugInFormat::aax), true),
                Text::Regex(namePattern(PlugInFormat::clap), true)};
        } catch (...) {
            // Fixed patterns: failing to compile them is a build fault, not a run-time case.
            std::abort();
        }
    }();
    return compiled[static_cast<std::size_t>(format)];
}

std::optional<PlugInFormat> formatFromFileExtension(std::string_view extensionWithDot) {
    // Only the input is lowered, so extensions in the table must be written in lower case.
    const std::string lowered = Text::lowercased(extensionWithDot);
    for (PlugInFormat format : allPlugInFormats) {
        // Whole extensions are compared, so ".vst3" does not stop at ".vst".
        if (bundleExtension(format) == lowered) {
            return format;
        }
    }
    return std::nullopt;
}

std::optional<PlugInFormat> formatFromPath(const std::filesystem::path& path) {
    // The string needs a name because extension is a view that must not outlive its characters.
    const std::string text = path.string();
    const std::string_view extension = PathText::pathExtension(text);
    if (extension.empty()) {
        return std::nullopt;
    }
    // The extension comes without its dot, which the table's entries have, so it is put back.
    return formatFromFileExtension("." + std::string(extension));
}

} // namespace vessik
