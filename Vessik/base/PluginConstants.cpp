/*
 * Resolves the fixed macOS paths through Platform, supplies the shared extension sets and the
 * uninstaller pattern, and words counts and sizes. The sets and the pattern are built at first use
 * and then shared by reference for the rest of the process.
 */
#include "Vessik/base/PluginConstants.hpp"

#include "Vessik/base/Platform.hpp"
#include "Vessik/base/Text.hpp"

#include <charconv>
#include <cstdlib>

namespace vessik {

namespace PluginConstants {

std::filesystem::path toolPath(std::string_view macosToolPath) {
    return Platform::macPath(macosToolPath);
}

std::filesystem::path backupRoot() {
    return Platform::macPath(backupRootPath);
}

// Lookups are exact, and the members carry their dot, which PathText::pathExtension leaves out:
// "pkg" is not found, ".pkg" is.
const std::set<std::string>& packageExtensions() {
    static const std::set<std::string> extensions = {".pkg", ".mpkg"};
    return extensions;
}

const std::set<std::string>& inputExtensions() {
    static const std::set<std::string> extensions = {".pkg", ".mpkg", ".dmg", ".zip"};
    return extensions;
}

const std::set<std::string>& bundleExtensions() {
    static const std::set<std::string> extensions = {".component", ".vst3", ".vst",    ".aaxplugin",
                                                     ".clap",      ".app",  ".bundle", ".plugin",
                                                     ".framework", ".kext", ".dext"};
    return extensions;
}

const Text::Regex& uninstallerRegex() {
    static const Text::Regex regex = [] {
        try {
            // "uninstall" and "remover" count anywhere, but "remove" needs an end of the text, an
            // underscore or a non-word character on each side: "remove_synth" matches, "removed"
            // does not.
            return Text::Regex(R"(uninstall|remover|(?:^|[\W_])remove(?:$|[\W_]))", true);
        } catch (...) {
            // A fixed pattern: failing to compile it is a build fault, not a run-time case.
            std::abort();
        }
    }();
    return regex;
}

bool isUninstallerName(std::string_view text) {
    return uninstallerRegex().search(text);
}

} // namespace PluginConstants

std::string pluralized(std::int64_t count, std::string_view noun) {
    std::string text = std::to_string(count);
    text += ' ';
    text += noun;
    if (count != 1) {
        text += 's';
    }
    return text;
}

std::string formatGigabytes(std::int64_t bytes) {
    // to_chars is independent of the process locale, which the application sets from the user's.
    const double gigabytes = static_cast<double>(bytes) * 0x1p-30;
    // Even the lowest 64-bit count gives only "-8589934592.0", so the buffer cannot run out.
    // 1610612736 bytes give "1.5".
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, gigabytes, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr) + " GB";
}

} // namespace vessik
