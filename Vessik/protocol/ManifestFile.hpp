// The manifest file of a run. The application writes it in one atomic step and passes its
// digest to the runner inside the approved command; the runner refuses a manifest that is a
// symbolic link or whose bytes no longer match that digest, and decodes only verified bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vessik::ManifestFile {

// Writes the bytes to a temporary file beside `path` that then replaces it, so a reader never
// sees part of a manifest. Returns the SHA-256 (lowercase hex) of exactly these bytes.
// Throws std::system_error.
std::string write(const std::filesystem::path& path, std::string_view bytes);

enum class Refusal {
    symbolicLink,   // the manifest path is a symbolic link
    unreadable,     // missing, not a regular file, or a read failed (see `error`)
    digestMismatch, // the bytes are not the ones that were approved
};

struct Verified {
    std::optional<Refusal> refusal; // none: `bytes` match the digest
    std::string bytes;
    int error = 0; // errno when unreadable for a platform reason
};

// A manifest holds plans, not payloads: a larger file is refused as unreadable (EFBIG) before
// root reads it all.
inline constexpr std::uint64_t maxManifestBytes = 64ull * 1024 * 1024;

// Reads the whole file and compares its digest with `expectedDigest`, ignoring letter case.
Verified readVerified(const std::filesystem::path& path, std::string_view expectedDigest);

} // namespace vessik::ManifestFile
