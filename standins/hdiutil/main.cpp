// Stand-in for /usr/bin/hdiutil, limited to the two forms the system uses:
//
//   hdiutil attach <image> [-readonly] [-nobrowse] [-noautoopen] [-plist]
//   hdiutil detach <device or mount point> [-quiet]
//
// attach extracts the volumes of a test image (TestImage.hpp) into "<root>/Volumes/<name>",
// read-only with -readonly, gives the image the lowest free /dev/diskN and prints the entities
// as the real tool does; attaching an image that is already attached prints its entities again.
// detach removes the volumes; a name that no attached image has fails.
//
// Fault keys beyond the common ones (StandinContext.hpp):
//   "busy": true or a list of device paths   detach fails with "Resource busy" (status 16)
//   "leadText": text                          attach prints it ahead of its output
#include "AttachOutput.hpp"
#include "AttachState.hpp"
#include "TestImage.hpp"
#include "common/StandinContext.hpp"

#include <iostream>
#include <set>

namespace {
namespace fs = std::filesystem;
using namespace hdiutil;

constexpr int failureStatus = 1;
constexpr int busyStatus = 16; // EBUSY, as the real tool exits on a busy volume

[[noreturn]] void usage(std::string_view verb) {
    std::cerr << "Usage: hdiutil " << verb << " [options] <"
              << (verb == "detach" ? "devname" : "image") << ">\n";
    std::exit(failureStatus);
}

std::string freeMountName(const fs::path& volumesDir, const std::string& name,
                          const std::set<std::string>& taken) {
    std::string candidate = name;
    for (int n = 1;; ++n) {
        std::error_code ec;
        if (!taken.count(candidate) &&
            !fs::exists(fs::symlink_status(volumesDir / candidate, ec))) {
            return candidate;
        }
        candidate = name + " " + std::to_string(n);
    }
}

int attach(const standin::Context& context) {
    const auto& args = context.args();
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
        usage("attach");
    }
    bool readOnly = false;
    bool plist = false;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "-readonly") {
            readOnly = true;
        } else if (args[i] == "-plist") {
            plist = true;
        } else if (args[i] != "-nobrowse" && args[i] != "-noautoopen") {
            usage("attach");
        }
    }
    context.applyCommonFaults();

    std::error_code ec;
    const fs::path image = fs::canonical(args[1], ec);
    if (ec) {
        standin::fail(context, failureStatus, "attach failed - No such file or directory");
    }
    AttachState state(context.state());
    if (!state.usable()) {
        // As when the real tool cannot reach the helper that keeps its disks.
        standin::fail(context, failureStatus, "attach failed - Device not configured");
    }
    const AttachedDisk* disk = state.findByImage(image.string());
    if (!disk) {
        const ImageLayout layout = readLayout(image);
        if (layout.check == ImageCheck::notRecognized) {
            standin::fail(context, failureStatus, "attach failed - image not recognized");
        }
        if (layout.check == ImageCheck::corrupt) {
            standin::fail(context, failureStatus, "attach failed - corrupt image");
        }
        // The real tool reports absolute mount points, whatever the caller's directory.
        const fs::path volumesDir = fs::absolute(context.macPath("/Volumes"));
        fs::create_directories(volumesDir, ec);
        AttachedDisk added;
        added.number = state.freeNumber();
        added.image = image.string();
        std::map<std::string, std::string> mountNames;
        std::set<std::string> taken;
        for (const auto& name : layout.volumes) {
            const std::string mountName = freeMountName(volumesDir, name, taken);
            taken.insert(mountName);
            mountNames[name] = mountName;
            added.volumes.push_back({name, (volumesDir / mountName).string()});
        }
        bool extracted = true;
        for (const auto& volume : added.volumes) {
            extracted = extracted && fs::create_directory(volume.mountPoint, ec);
        }
        extracted = extracted && extractVolumes(image, volumesDir, mountNames);
        if (!extracted) {
            for (const auto& volume : added.volumes) {
                makeWritable(volume.mountPoint);
                fs::remove_all(volume.mountPoint, ec);
            }
            standin::fail(context, failureStatus, "attach failed - corrupt image");
        }
        if (readOnly) {
            for (const auto& volume : added.volumes) {
                makeReadOnly(volume.mountPoint);
            }
        }
        state.disks().push_back(std::move(added));
        state.save();
        disk = &state.disks().back();
    }
    std::cout << context.faults().value("leadText", std::string());
    std::cout << (plist ? attachPlist(*disk) : attachTable(*disk));
    return 0;
}

bool isBusy(const standin::Context& context, const std::string& device) {
    const auto& busy = context.faults().value("busy", nlohmann::json());
    if (busy.is_boolean()) {
        return busy.get<bool>();
    }
    if (busy.is_array()) {
        for (const auto& item : busy) {
            if (item.is_string() && item.get<std::string>() == device) {
                return true;
            }
        }
    }
    return false;
}

int detach(const standin::Context& context) {
    const auto& args = context.args();
    if (args.size() < 2 || args.size() > 3 || args[1].empty() || args[1][0] == '-' ||
        (args.size() == 3 && args[2] != "-quiet")) {
        usage("detach");
    }
    const bool quiet = args.size() == 3;
    context.applyCommonFaults();

    AttachState state(context.state());
    auto index = state.findByName(args[1]);
    if (!index) {
        standin::fail(context, failureStatus, "detach failed - No such file or directory");
    }
    AttachedDisk& disk = state.disks()[*index];
    const std::string device = devicePath(disk.number);
    const std::string shortName = device.substr(5);
    if (isBusy(context, device)) {
        standin::fail(context, busyStatus,
                      "couldn't unmount \"" + shortName + "\" - Resource busy");
    }
    std::error_code ec;
    for (const auto& volume : disk.volumes) {
        makeWritable(volume.mountPoint);
        fs::remove_all(volume.mountPoint, ec);
    }
    state.disks().erase(state.disks().begin() + static_cast<std::ptrdiff_t>(*index));
    state.save();
    if (!quiet) {
        std::cout << "\"" << shortName << "\" ejected.\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    standin::Context context(argc, argv, "/usr/bin/hdiutil");
    const auto& args = context.args();
    if (!args.empty() && args[0] == "attach") {
        return attach(context);
    }
    if (!args.empty() && args[0] == "detach") {
        return detach(context);
    }
    std::cerr << "Usage: hdiutil <verb> <options>\n";
    return failureStatus;
}
