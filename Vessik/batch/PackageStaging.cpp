/*
 * Gives a batch's packages copies in a staging folder and later picks which path of a plan can be
 * read. The staging side walks the plans in order and hands each to stagePlan, which returns it
 * unchanged or with stagedPath filled in; disk access for free space and copying goes through the
 * FileManager passed along. The reading side, readableSourcePath, relies only on what the plan
 * carries: the original path first, then stagedPath. A plan that could not be staged is therefore
 * still usable as long as its original can be read.
 */
#include "Vessik/batch/PackageStaging.hpp"

#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/FileTree.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/inspection/PackageInspector.hpp"

#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vessik::PackageStaging {
namespace fs = std::filesystem;

namespace {

// The description of a copy failure as the log line shows it.
std::string describe(const std::exception& error) {
    // The what() text of a system_error also carries what the throw added, such as the item's path
    // from itemSize, so only the code's message is taken. Filesystem errors derive from this type
    // and take the same branch.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return system->code().message();
    }
    return error.what();
}

} // namespace

FileManager FileManager::standard() {
    return FileManager{
        .availableCapacity = [](const fs::path& item) { return Platform::availableCapacity(item); },
        .copyItem = [](const fs::path& from, const fs::path& to) { FileTree::copy(from, to); },
    };
}

bool hasRoomToCopy(std::int64_t sizeBytes, std::int64_t freeBytes) {
    // The first test keeps the sum in range: a size above the maximum minus the headroom is
    // refused before anything is added. With 2 GiB of headroom, a 1 GiB package needs at least 3
    // GiB free, and exactly 3 GiB is enough.
    const std::int64_t headroom = PluginConstants::diskHeadroomBytes;
    return sizeBytes <= std::numeric_limits<std::int64_t>::max() - headroom &&
           freeBytes >= saturatingAdd(sizeBytes, headroom);
}

std::vector<InstallPlan> stagePlans(const std::vector<InstallPlan>& plans,
                                    const fs::path& stagingRoot, const fs::path& temporaryRoot,
                                    const StopTest& stopRequested, const LogSink& log) {
    return stagePlans(plans, stagingRoot, temporaryRoot, stopRequested, log,
                      FileManager::standard());
}

std::vector<InstallPlan> stagePlans(const std::vector<InstallPlan>& plans,
                                    const fs::path& stagingRoot, const fs::path& temporaryRoot,
                                    const StopTest& stopRequested, const LogSink& log,
                                    const FileManager& files) {
    std::vector<InstallPlan> staged;
    staged.reserve(plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        // The index in the full list is passed on, so a plan left unstaged leaves a gap in the
        // folder numbers instead of shifting later ones.
        staged.push_back(
            stagePlan(i, plans[i], stopRequested, temporaryRoot, stagingRoot, log, files));
    }
    return staged;
}

InstallPlan stagePlan(std::size_t position, InstallPlan plan, const StopTest& stopRequested,
                      const fs::path& temporaryRoot, const fs::path& stagingRoot,
                      const LogSink& log, const FileManager& files) {
    // Asked once per plan, before any disk work: a stop leaves the remaining plans unstaged but
    // does not interrupt a copy already under way.
    if (stopRequested()) {
        return plan;
    }
    if (PackageInspector::isPathInside(plan.packagePath, temporaryRoot.string())) {
        return plan;
    }
    const fs::path source = plan.packagePath;
    // A folder per position keeps equal file names apart: two packages called Synth.pkg at
    // positions 0 and 1 go to 0/Synth.pkg and 1/Synth.pkg.
    const fs::path folder = stagingRoot / std::to_string(position);
    // The last path component as a URL gives it: a folder written with a trailing "/" keeps
    // its name.
    std::string name = plan.packagePath;
    // With a trailing slash, filename() would be empty and the destination would be the numbered
    // folder itself. "/a/Synth.vst3//" is cut to "/a/Synth.vst3"; the size test stops at a lone
    // "/".
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    const fs::path destination = folder / fs::path(name).filename();
    try {
        const std::int64_t size = itemSize(source);
        const std::int64_t free = files.availableCapacity(stagingRoot);
        if (!hasRoomToCopy(size, free)) {
            log("Not enough free space to copy " + Text::maskedControls(plan.label) +
                ". Trying the original instead.");
            return plan;
        }
        fs::create_directories(folder);
        files.copyItem(source, destination);
    } catch (const std::exception& error) {
        // Removal reports into its own error code, so a failed clean-up neither throws out of the
        // handler nor hides the copy error logged below.
        std::error_code ignored;
        FileTree::remove(folder, ignored);
        log("Could not copy " + Text::maskedControls(plan.label) + " (" + describe(error) +
            "). Trying the original instead.");
        return plan;
    }
    // Set only after copyItem has returned, so stagedPath does not name a partial copy.
    plan.stagedPath = destination.string();
    return plan;
}

std::string readableSourcePath(const InstallPlan& plan) {
    if (isReadable(plan.packagePath)) {
        return plan.packagePath;
    }
    if (plan.stagedPath && isReadable(*plan.stagedPath)) {
        return *plan.stagedPath;
    }
    throw PluginProblem("macOS did not let the installer helper read " + plan.label +
                        ". Copy it to /Users/Shared, then add it from there.");
}

std::int64_t itemSize(const fs::path& item) {
    std::error_code ec;
    // An error here reads as "not a folder" and falls through to lstat, which then throws for an
    // item that is missing or cannot be examined.
    if (fs::is_directory(item, ec)) {
        return PackageInspector::directorySize(item);
    }
    struct stat info {};
    if (::lstat(item.c_str(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(), item.string());
    }
    return static_cast<std::int64_t>(info.st_size);
}

bool isReadable(const fs::path& item) {
    std::error_code ec;
    if (!fs::exists(item, ec)) {
        return false;
    }
    // Being able to see a folder does not prove its contents can be read, so a file inside it is
    // tried. A folder without Contents/Info.plist counts as unreadable.
    const fs::path probe = fs::is_directory(item, ec) ? item / "Contents" / "Info.plist" : item;
    // The library's one way of opening a file to read: a FIFO or device in place of a package
    // is refused rather than left to block the runner.
    const RegularFileOpen opened = openRegularFileForReading(probe);
    if (!opened.fd) {
        return false;
    }
    char byte = 0;
    // An actual read is made because macOS can refuse access that the file mode allows. An empty
    // file gives 0 and still counts as readable; only -1 means no.
    return ::read(opened.fd.get(), &byte, 1) >= 0;
}

} // namespace vessik::PackageStaging
