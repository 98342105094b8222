/*
 * Runs the platform's disk-image tool on an image file and turns the property list it prints into
 * mount folders. The tool's output passes through trimming, parsing and device selection, and each
 * step hands plain values to the next. Only the final step touches shared state: it records the
 * chosen device in the caller's session before the folders are returned. Output that can't be
 * parsed or that yields no device ends in an exception, with nothing registered.
 */
#include "Vessik/archive/DiskImage.hpp"

#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/PropertyList.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/ToolPaths.hpp"

#include <plist/plist.h>

namespace vessik {
namespace fs = std::filesystem;

namespace {

constexpr double attachTimeoutSeconds = 900;

// The non-empty text under `key`, when the value is text at all.
std::optional<std::string> nonEmptyText(plist_t entity, const char* key) {
    // The node and the text pointer below belong to the plist tree, so nothing is freed here, and
    // the returned string is a copy that outlives the tree.
    plist_t node = plist_dict_get_item(entity, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text || length == 0) {
        return std::nullopt;
    }
    return std::string(text, static_cast<size_t>(length));
}

// Built on the first call and reused afterwards. The anchors make a search accept "/dev/disk4" but
// not its slice "/dev/disk4s1".
const Text::Regex& wholeDiskPattern() {
    static const Text::Regex pattern("^/dev/disk\\d+$", false);
    return pattern;
}

} // namespace

namespace DiskImage {

std::optional<AttachEntities> parseAttachOutput(std::string_view output) {
    // libplist's XML reader is its own: it loads no DTD and expands no entity beyond the
    // predefined and numeric ones, so nothing outside the bytes is ever read.
    const PropertyList::Tree root = PropertyList::parse(ArchiveScanner::trimToXMLStart(output));
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        return std::nullopt;
    }
    plist_t entities = plist_dict_get_item(root.get(), "system-entities");
    if (!entities || plist_get_node_type(entities) != PLIST_ARRAY) {
        return std::nullopt;
    }
    AttachEntities result;
    const uint32_t count = plist_array_get_size(entities);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t entity = plist_array_get_item(entities, i);
        // One malformed element rejects the whole output, even when earlier elements were already
        // collected.
        if (!entity || plist_get_node_type(entity) != PLIST_DICT) {
            return std::nullopt;
        }
        // The two lists fill independently, so equal indexes need not describe the same entity: a
        // disk without a mount point followed by a mounted slice gives two devices and one mount
        // point.
        if (auto device = nonEmptyText(entity, "dev-entry")) {
            result.devices.push_back(std::move(*device));
        }
        if (auto mountPoint = nonEmptyText(entity, "mount-point")) {
            result.mountPoints.push_back(std::move(*mountPoint));
        }
    }
    return result;
}

std::optional<std::string> chooseDevice(const std::vector<std::string>& devices) {
    for (const auto& device : devices) {
        if (wholeDiskPattern().search(device)) {
            return device;
        }
    }
    // Reached only when no whole disk was listed anywhere. For "/dev/disk4s10" and "/dev/disk4s1"
    // the lengths are 13 and 12, so the second is chosen.
    const std::string* shortest = nullptr;
    size_t shortestLength = 0;
    for (const auto& device : devices) {
        const size_t length = Text::graphemeCount(device);
        if (!shortest || length < shortestLength) {
            shortest = &device;
            shortestLength = length;
        }
    }
    if (!shortest) {
        return std::nullopt;
    }
    return *shortest;
}

} // namespace DiskImage

namespace ArchiveScanner {

std::string_view trimToXMLStart(std::string_view bytes) {
    // The result is a view into the caller's bytes, so those must outlive it.
    const size_t start = bytes.find("<?xml");
    return start == std::string_view::npos ? bytes : bytes.substr(start);
}

std::vector<fs::path> mountDiskImage(const fs::path& image, ArchiveSession& session) {
    // hdiutil would wait on a FIFO for the whole attach time-out, and a device or socket is no
    // image either: refuse them as packages and archives are refused, before the tool runs.
    if (openRegularFileForReading(image).notRegular) {
        throw PluginProblem("Not a regular file: " + image.string());
    }
    const std::string output = Subprocess::runChecked(
        PluginConstants::toolPath(PluginConstants::hdiutilPath),
        {"attach", image.string(), "-readonly", "-nobrowse", "-noautoopen", "-plist"},
        attachTimeoutSeconds);
    const auto entities = DiskImage::parseAttachOutput(output);
    if (!entities) {
        throw PluginProblem("Could not parse disk image mount output. Inspect " +
                            std::string(PathText::lastPathComponent(image.string())) +
                            " manually.");
    }
    const auto device = DiskImage::chooseDevice(entities->devices);
    if (!device) {
        throw PluginProblem("No disk device returned. Check Finder for mounted volumes.");
    }
    // Registered before the paths are built, so an exception while copying them still leaves the
    // device known to the session.
    session.registerMountedDevice(*device);
    std::vector<fs::path> mountPoints;
    for (const auto& mountPoint : entities->mountPoints) {
        mountPoints.emplace_back(mountPoint);
    }
    return mountPoints;
}

} // namespace ArchiveScanner
} // namespace vessik
