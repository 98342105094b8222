// Copies of the batch's packages in the run folder, so that the runner (root, yet possibly
// refused access to the user's folders by macOS) has something it can read; and, on the
// runner's side, the choice of the path to install from.
#pragma once

#include "Vessik/model/InstallPlan.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vessik::PackageStaging {

using StopTest = std::function<bool()>;
using LogSink = std::function<void(const std::string&)>;

// The file-system services staging uses (the platform's file manager); tests replace them.
struct FileManager {
    // Free bytes of the volume holding the item; throws std::system_error.
    std::function<std::int64_t(const std::filesystem::path&)> availableCapacity;
    // Copies a file, or a folder with everything in it (links as links, each mode kept); throws.
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>
        copyItem;

    static FileManager standard();
};

// Every plan in order, each unchanged or with `stagedPath` set to its copy at
// "<stagingRoot>/<position>/<package name>". Never drops a plan, never throws.
std::vector<InstallPlan> stagePlans(const std::vector<InstallPlan>& plans,
                                    const std::filesystem::path& stagingRoot,
                                    const std::filesystem::path& temporaryRoot,
                                    const StopTest& stopRequested, const LogSink& log);

std::vector<InstallPlan> stagePlans(const std::vector<InstallPlan>& plans,
                                    const std::filesystem::path& stagingRoot,
                                    const std::filesystem::path& temporaryRoot,
                                    const StopTest& stopRequested, const LogSink& log,
                                    const FileManager& files);

// One plan at its position: unchanged once a stop is requested, when the package already lies
// in the temporary root, when it does not fit with the 2 GiB headroom, or when the copy fails
// (its staging folder removed again, a log line written).
InstallPlan stagePlan(std::size_t position, InstallPlan plan, const StopTest& stopRequested,
                      const std::filesystem::path& temporaryRoot,
                      const std::filesystem::path& stagingRoot, const LogSink& log,
                      const FileManager& files);

// Whether `freeBytes` holds `sizeBytes` plus the 2 GiB headroom; a sum beyond the signed
// 64-bit range never fits.
bool hasRoomToCopy(std::int64_t sizeBytes, std::int64_t freeBytes);

// The package path when it can be read, else the staged copy when that can; throws
// PluginProblem "macOS did not let the installer helper read <label>. …" otherwise.
std::string readableSourcePath(const InstallPlan& plan);

// A folder's (links followed) total by PackageInspector::directorySize; else the item's own
// size, a link not followed. Throws std::system_error when it cannot be examined.
std::int64_t itemSize(const std::filesystem::path& item);

// Whether one byte can be read from the item, or from "Contents/Info.plist" of a folder.
bool isReadable(const std::filesystem::path& item);

} // namespace vessik::PackageStaging
