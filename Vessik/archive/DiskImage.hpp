// Attaching disk images with the platform's disk-image tool, read-only, without browsing or
// opening anything on them. The reading of the tool's property list is a pure function of its
// bytes (DiskImage::parseAttachOutput), so it is tested on captured output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

class ArchiveSession;

namespace DiskImage {

// What an attach reported: the non-empty "dev-entry" and "mount-point" texts of its
// "system-entities", each list in the tool's order.
struct AttachEntities {
    std::vector<std::string> devices;
    std::vector<std::string> mountPoints;
};

// The tool's standard output, text ahead of the property list included. std::nullopt when it
// holds no property list whose root is a dictionary with a list of dictionaries under
// "system-entities". External entities and DTDs are never loaded.
std::optional<AttachEntities> parseAttachOutput(std::string_view output);

// The first device that names a whole disk ("/dev/disk" and digits); else the shortest device,
// the earliest among equals; std::nullopt for an empty list.
std::optional<std::string> chooseDevice(const std::vector<std::string>& devices);

} // namespace DiskImage

namespace ArchiveScanner {

// The bytes from the first "<?xml" on; unchanged when there is none.
std::string_view trimToXMLStart(std::string_view bytes);

// Attaches the image ("hdiutil attach <image> -readonly -nobrowse -noautoopen -plist", 900 s),
// registers its device with the session and returns its mount points as folders, possibly
// none. Throws the tool runner's error, or PluginProblem when the output names no device or is
// no readable property list (nothing is registered then).
std::vector<std::filesystem::path> mountDiskImage(const std::filesystem::path& image,
                                                  ArchiveSession& session);

} // namespace ArchiveScanner
} // namespace vessik
