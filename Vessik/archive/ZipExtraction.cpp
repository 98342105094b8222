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
#include <string>

namespace vessik::ArchiveScanner {
namespace fs = std::filesystem;

namespace {

constexpr double extractTimeoutSeconds = 900;

} // namespace

void requireSpaceForZip(std::int64_t expandedBytes, std::int64_t freeBytes) {
    const std::int64_t headroom = PluginConstants::diskHeadroomBytes;
    // The left test runs first so that the sum on the right cannot overflow: it is only computed
    // once the expanded size is known to leave room for the headroom. With 2 GiB of headroom, a
    // ZIP expanding to 3 GiB needs 5 GiB free, and exactly 5 GiB is enough.
    const bool fits = expandedBytes <= std::numeric_limits<std::int64_t>::max() - headroom &&
                      freeBytes >= expandedBytes + headroom;
    if (!fits) {
        throw PluginProblem("Not enough disk space. The ZIP expands to " +
                            formatGigabytes(expandedBytes) + " and " + formatGigabytes(freeBytes) +
                            " is free.");
    }
}

ZipBudget::ZipBudget()
    : ZipBudget(PluginConstants::archiveEntryLimit, PluginConstants::archiveExpandedBytesLimit) {}

void ZipBudget::charge(const ZipContents& contents) {
    // Both limits are tested before either is reduced, so a refused archive leaves the budget
    // unchanged and the unsigned entry count cannot wrap. With 10 entries left, an archive of 6
    // passes and leaves 4; a following one of 5 throws.
    if (contents.entries > entries_) {
        throw PluginProblem("The archives of this input hold more than " +
                            std::to_string(PluginConstants::archiveEntryLimit) +
                            " entries in all. Extract manually.");
    }
    if (contents.bytes > bytes_) {
        throw PluginProblem("The archives of this input expand to more than " +
                            formatGigabytes(PluginConstants::archiveExpandedBytesLimit) +
                            " in all. Extract manually.");
    }
    entries_ -= contents.entries;
    bytes_ -= contents.bytes;
}

fs::path extractZip(const fs::path& zip, ArchiveSession& session, ZipBudget& budget) {
    const ZipContents contents = inspectZipContents(zip);
    // Made only after the inspection, so a refused archive leaves no folder, but before the space
    // test, which asks for the capacity at this folder.
    const fs::path folder = session.makeTemporaryDirectory("plugin-zip-");
    requireSpaceForZip(contents.bytes, Platform::availableCapacity(folder));
    // Charged after the space test, so an archive that does not fit costs nothing; a charge is not
    // given back if the extraction then fails.
    budget.charge(contents);
    Subprocess::runChecked(PluginConstants::toolPath(PluginConstants::dittoPath),
                           {"-x", "-k", zip.string(), folder.string()}, extractTimeoutSeconds);
    return folder;
}

} // namespace vessik::ArchiveScanner
