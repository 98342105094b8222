// Which images the user has attached in this Mac root: "hdiutil.attached.json" in the state
// folder (StateFolder.hpp), read and rewritten under an exclusive lock on the file so that
// concurrent calls allocate distinct disk numbers.
#pragma once

#include "common/StateFolder.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hdiutil {

struct Volume {
    std::string name;       // the volume folder's name in the image
    std::string mountPoint; // "<root>/Volumes/<name>" (or "<name> 1", ... when taken)
};

struct AttachedDisk {
    int number = 0;    // /dev/disk<number>
    std::string image; // the image's real path
    std::vector<Volume> volumes;
};

std::string devicePath(int number);                    // "/dev/disk4"
std::string sliceDevicePath(int number, size_t slice); // "/dev/disk4s1", slice counted from 1

class AttachState {
public:
    // Takes the lock (blocking) and reads the state.
    explicit AttachState(const standin::StateFolder& state);

    // False when the state cannot be kept: nothing can be attached then.
    bool usable() const { return static_cast<bool>(file_); }

    std::vector<AttachedDisk>& disks() { return disks_; }
    const AttachedDisk* findByImage(const std::string& image) const;
    // A device ("/dev/disk4", "disk4", a slice of it) or one of its mount points.
    std::optional<size_t> findByName(const std::string& name) const;
    // The lowest disk number from 4 on that no attached image uses (0 to 3 are the system's).
    int freeNumber() const;

    void save() const;

private:
    standin::Fd file_;
    std::vector<AttachedDisk> disks_;
};

} // namespace hdiutil
