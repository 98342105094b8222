// SHA-256 digests of bytes, files and bundle trees as lowercase hexadecimal text, and two path
// tests. The content hash and the bundle fingerprint cross from the application to the runner,
// so every byte they feed and its order are fixed; change nothing here without both sides.
//
// Operations that guard an installation throw (PluginProblem for our own checks,
// std::system_error for platform errors) and never return a partial value. A non-folder that is
// not a regular file or a link to one (FIFO, device, socket) is refused, never read.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vessik::Hashing {

using Digest = std::array<std::uint8_t, 32>;

std::string sha256Hex(std::string_view bytes);
std::string hexString(const Digest& digest);

// Digest of the file's contents (links followed); no size prefix.
std::string fileSHA256Hex(const std::filesystem::path& file);

// A file: size prefix and contents, its name left out. A folder: its own name, then one record
// per item below it in byte order of the relative paths (links recorded, never followed).
std::string contentHash(const std::filesystem::path& fileOrFolder);

// A text manifest of the bundle's tree, one sorted line per item, hashed; the bundle's own name
// is left out. A bundle path that is itself a link is refused.
std::string bundleFingerprint(const std::filesystem::path& bundle);

// Whether the item itself (a trailing "/" ignored) is a symbolic link; false when it is missing.
bool isSymbolicLink(const std::filesystem::path& path);

// The path with every existing folder resolved through realpath; missing trailing components
// (and an existing non-folder) are kept literally below the nearest existing folder.
std::string resolvedRealPath(const std::filesystem::path& path);

} // namespace vessik::Hashing
