// Fixed values shared by the application and the runner. Tool paths and folders are macOS
// paths; `real*` helpers resolve them through Platform for the simulated Mac.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace vessik {

namespace Text {
class Regex;
}

namespace PluginConstants {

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

const std::set<std::string>& packageExtensions(); // {".pkg", ".mpkg"}
const std::set<std::string>& inputExtensions();   // {".pkg", ".mpkg", ".dmg", ".zip"}
const std::set<std::string>& bundleExtensions();  // eleven members

inline constexpr std::int64_t maxMetadataBytes = 8388608;
inline constexpr std::int64_t diskHeadroomBytes = 2147483648;
inline constexpr std::int64_t archiveNestingLimit = 3;
inline constexpr std::int64_t runnerTimeoutSeconds = 1800;
inline constexpr std::int64_t toolTimeoutSeconds = 60;

const Text::Regex& uninstallerRegex();
bool isUninstallerName(std::string_view text);

} // namespace PluginConstants

// "1 plugin", "0 plugins", "-1 plugins".
std::string pluralized(std::int64_t count, std::string_view noun);
// Bytes as gigabytes (2^30) with one decimal: "1.5 GB".
std::string formatGigabytes(std::int64_t bytes);

} // namespace vessik
