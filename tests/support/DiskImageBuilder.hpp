// Builds disk images in the simulated Mac's test format, which the hdiutil stand-in attaches
// (standins/hdiutil/TestImage.hpp): a tar archive whose first member is the ".test-disk-image"
// marker and whose top-level folders are the image's volumes. Members are written in the order
// they are added; every byte of the tar is ours, so broken images are easy to make.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bramlet::test {

class DiskImageBuilder {
public:
    // A volume folder. Members added to a volume that was not declared declare it first.
    DiskImageBuilder& volume(std::string_view name);
    // `path` is relative to the volume; parent folders need not be added first.
    DiskImageBuilder& folder(std::string_view volume, std::string_view path, unsigned mode = 0755);
    DiskImageBuilder& file(std::string_view volume, std::string_view path, std::string_view bytes,
                           unsigned mode = 0644);
    DiskImageBuilder& symlink(std::string_view volume, std::string_view path,
                              std::string_view target);
    // Copies a tree from disk (folders, files with their modes, symbolic links) to `path`.
    DiskImageBuilder& tree(std::string_view volume, std::string_view path,
                           const std::filesystem::path& source);
    // A member with a name of the caller's choice, written as it stands (for unsafe names).
    DiskImageBuilder& rawFile(std::string_view name, std::string_view bytes);
    // Leaves the marker out: the result is a plain tar, no disk image.
    DiskImageBuilder& withoutMarker();

    std::string bytes() const;
    void write(const std::filesystem::path& path) const;

private:
    struct Member {
        char type; // '0' file, '2' symbolic link, '5' folder
        std::string name;
        std::string data; // file bytes, or the link target
        unsigned mode;
    };
    void declare(std::string_view volume);

    std::vector<Member> members_;
    std::vector<std::string> volumes_;
    bool marker_ = true;
};

} // namespace bramlet::test
