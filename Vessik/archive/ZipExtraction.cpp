// Extraction of an inspected ZIP archive by the copy tool, and the free-space test before it.
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/ToolPaths.hpp"

#include <limits>

namespace vessik::ArchiveScanner {
namespace fs = std::filesystem;

namespace {

constexpr double extractTimeoutSeconds = 900;

} // namespace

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
    requireSpaceForZip(expanded, Platform::availableCapacity(folder));
    Subprocess::runChecked(PluginConstants::toolPath(PluginConstants::dittoPath),
                           {"-x", "-k", zip.string(), folder.string()}, extractTimeoutSeconds);
    return folder;
}

} // namespace vessik::ArchiveScanner
