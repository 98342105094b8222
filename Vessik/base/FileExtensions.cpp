/*
 * Supplies fixed extension sets, each built on its first call and returned by reference, so
 * callers share one copy that lasts until the program exits.
 */
#include "Vessik/base/FileExtensions.hpp"

namespace vessik::PluginConstants {

const std::set<std::string>& packageExtensions() {
    static const std::set<std::string> extensions = {".pkg", ".mpkg"};
    return extensions;
}

// Repeats the package extensions, so a new one must be added in both sets.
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

} // namespace vessik::PluginConstants
