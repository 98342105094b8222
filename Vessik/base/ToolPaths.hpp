// The macOS tools the application and the runner start, the folder that keeps replaced bundles
// and the owner given to an installed bundle. Paths are macOS paths; toolPath and backupRoot
// resolve them through Platform for the simulated Mac.
//
// `PluginConstants` is one namespace over four headers, each holding one kind of value:
// ToolPaths.hpp, FileExtensions.hpp, Limits.hpp and UninstallerNames.hpp.
#pragma once

#include <filesystem>
#include <string_view>

namespace vessik::PluginConstants {

inline constexpr std::string_view installerPath = "/usr/sbin/installer";
inline constexpr std::string_view pkgutilPath = "/usr/sbin/pkgutil";
inline constexpr std::string_view spctlPath = "/usr/sbin/spctl";
inline constexpr std::string_view hdiutilPath = "/usr/bin/hdiutil";
inline constexpr std::string_view dittoPath = "/usr/bin/ditto";
inline constexpr std::string_view codesignPath = "/usr/bin/codesign";
inline constexpr std::string_view xattrPath = "/usr/bin/xattr";
inline constexpr std::string_view chownPath = "/usr/sbin/chown";
inline constexpr std::string_view chmodPath = "/bin/chmod";
inline constexpr std::string_view mvPath = "/bin/mv";
inline constexpr std::string_view backupRootPath = "/Library/Audio/Plug-In Backups";
inline constexpr std::string_view rootOwner = "root:wheel";

// A tool path or folder of the list above as a real path on this machine.
std::filesystem::path toolPath(std::string_view macosToolPath);
std::filesystem::path backupRoot();

} // namespace vessik::PluginConstants
