// Extraction of an inspected ZIP archive by the copy tool, and the free-space test before it.
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/ToolPaths.hpp"

#include <cerrno>
#include <limits>
#include <sys/statvfs.h>
#include <system_error>

namespace vessik::ArchiveScanner {
namespace fs = std::filesystem;

namespace {

constexpr double extractTimeoutSeconds = 900;

std::int64_t clampedProduct(std::uint64_t blocks, std::uint64_t blockSize) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (blockSize != 0 && blocks > largest / blockSize) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(blocks * blockSize);
}

} // namespace

std::int64_t chooseCapacity(const VolumeCapacity& volume,
                            const std::function<std::int64_t()>& fileSystemFreeSize) {
    if (volume.importantUsage && *volume.importantUsage > 0) {
        return *volume.importantUsage;
    }
    if (volume.available) {
        return *volume.available;
    }
    return fileSystemFreeSize();
}

std::int64_t availableCapacity(const fs::path& anyItem) {
    // statvfs answers for the volume here: the blocks free to an unprivileged user are its plain
    // available capacity; there is no separate figure for important usage.
    struct statvfs info {};
    if (::statvfs(anyItem.c_str(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(), anyItem.string());
    }
    const VolumeCapacity volume{std::nullopt, clampedProduct(info.f_bavail, info.f_frsize)};
    return chooseCapacity(volume, [&] { return clampedProduct(info.f_bavail, info.f_frsize); });
}

void requireSpaceForZip(std::int64_t expandedBytes, std::int64_t freeBytes) {
    const std::int64_t headroom = PluginConstants::diskHeadroomBytes;
    const bool fits = expandedBytes <= std::numeric_limits<std::int64_t>::max() - headroom &&
                      freeBytes >= expandedBytes + headroom;
    if (!fits) {
        throw PluginProblem("Not enough disk space. The ZIP expands to " +
                            formatGigabytes(expandedBytes) + " and " + formatGigabytes(freeBytes) +
                            " is free.");
    }
}

fs::path extractZip(const fs::path& zip, ArchiveSession& session) {
    const std::int64_t expanded = inspectZip(zip);
    const fs::path folder = session.makeTemporaryDirectory("plugin-zip-");
    requireSpaceForZip(expanded, availableCapacity(folder));
    Subprocess::runChecked(PluginConstants::toolPath(PluginConstants::dittoPath),
                           {"-x", "-k", zip.string(), folder.string()}, extractTimeoutSeconds);
    return folder;
}

} // namespace vessik::ArchiveScanner
