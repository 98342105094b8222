/*
 * Both functions pass a macOS path unchanged to Platform::macPath and return what it gives back.
 */
#include "Vessik/base/ToolPaths.hpp"

#include "Vessik/base/Platform.hpp"

namespace vessik::PluginConstants {

std::filesystem::path toolPath(std::string_view macosToolPath) {
    return Platform::macPath(macosToolPath);
}

std::filesystem::path backupRoot() {
    return Platform::macPath(backupRootPath);
}

} // namespace vessik::PluginConstants
