/*
 * Formats one attached disk as text, either as a property list or as a table. Both forms begin
 * with the whole disk and then go through disk.volumes in order, taking device names from
 * devicePath and sliceDevicePath so that the two agree. Nothing is printed or changed here; the
 * caller gets a string.
 */
#include "AttachOutput.hpp"

#include <cstdio>

namespace hdiutil {

namespace {

constexpr const char* schemeHint = "GUID_partition_scheme";
constexpr const char* volumeHint = "Apple_HFS";
constexpr const char* volumeTypeGuid = "48465300-0000-11AA-AA11-00306543ECAC";

// Each input character is looked at once, so the ampersands it writes are not escaped again.
// Quotes stay as they are because values appear only between tags, not in attributes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The key is inserted unescaped and must therefore be plain text, as the literals passed below
// are.
std::string stringItem(const char* key, const std::string& value) {
    return std::string("\t\t\t<key>") + key + "</key>\n\t\t\t<string>" + escaped(value) +
           "</string>\n";
}

std::string boolItem(const char* key, bool value) {
    return std::string("\t\t\t<key>") + key + "</key>\n\t\t\t" + (value ? "<true/>" : "<false/>") +
           "\n";
}

} // namespace

std::string attachPlist(const AttachedDisk& disk) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n\t<key>system-entities</key>\n\t<array>\n";
    out += "\t\t<dict>\n";
    out += stringItem("content-hint", schemeHint);
    out += stringItem("dev-entry", devicePath(disk.number));
    out += boolItem("potentially-mountable", false);
    out += stringItem("unmapped-content-hint", schemeHint);
    out += "\t\t</dict>\n";
    for (size_t i = 0; i < disk.volumes.size(); ++i) {
        out += "\t\t<dict>\n";
        out += stringItem("content-hint", volumeHint);
        // Slices count from 1, so volume 0 of disk 4 is /dev/disk4s1.
        out += stringItem("dev-entry", sliceDevicePath(disk.number, i + 1));
        out += stringItem("mount-point", disk.volumes[i].mountPoint);
        out += boolItem("potentially-mountable", true);
        out += stringItem("unmapped-content-hint", volumeTypeGuid);
        out += stringItem("volume-kind", "hfs");
        out += "\t\t</dict>\n";
    }
    out += "\t</array>\n</dict>\n</plist>\n";
    return out;
}

std::string attachTable(const AttachedDisk& disk) {
    auto row = [](const std::string& device, const char* hint, const std::string& mount) {
        char line[512];
        // The widths are minimums: "/dev/disk4" has 10 characters and gets 10 spaces before the
        // tab. The mount point is appended outside the buffer so that a long path is not cut at
        // 512 bytes.
        std::snprintf(line, sizeof line, "%-20s\t%-32s\t", device.c_str(), hint);
        return std::string(line) + mount + "\n";
    };
    std::string out = row(devicePath(disk.number), schemeHint, "");
    for (size_t i = 0; i < disk.volumes.size(); ++i) {
        out += row(sliceDevicePath(disk.number, i + 1), volumeHint, disk.volumes[i].mountPoint);
    }
    return out;
}

} // namespace hdiutil
