/*
 * Keeps the list of attached disks in a JSON file and answers questions about it from memory. The
 * constructor takes the lock and loads the list, callers change it through disks(), and save()
 * writes it back. The lock lasts as long as file_ stays open, so finding a free number, adding the
 * disk and saving belong within the life of one object.
 */
#include "AttachState.hpp"

#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

namespace hdiutil {
namespace fs = std::filesystem;

std::string devicePath(int number) {
    return "/dev/disk" + std::to_string(number);
}

std::string sliceDevicePath(int number, size_t slice) {
    return devicePath(number) + "s" + std::to_string(slice);
}

AttachState::AttachState(const standin::StateFolder& state)
    : file_(state.openForUpdate("hdiutil.attached.json")) {
    // Without the lock the descriptor is dropped, which makes usable() false and save() do
    // nothing.
    if (!file_ || ::flock(file_.get(), LOCK_EX) != 0) {
        file_.reset();
        return;
    }
    auto text = standin::readAll(file_.get());
    if (!text) {
        return;
    }
    // With exceptions turned off, text that does not parse gives a discarded value. That is not an
    // array, so the list stays empty while the state remains usable.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array()) {
        return;
    }
    for (const auto& item : json) {
        AttachedDisk disk;
        disk.number = item.value("number", 0);
        disk.image = item.value("image", std::string());
        for (const auto& volume : item.value("volumes", nlohmann::json::array())) {
            disk.volumes.push_back(
                {volume.value("name", std::string()), volume.value("mountPoint", std::string())});
        }
        disks_.push_back(std::move(disk));
    }
}

// Compares the path strings exactly. The pointer leads into disks_ and is no longer valid once
// disks are added or removed.
const AttachedDisk* AttachState::findByImage(const std::string& image) const {
    for (const auto& disk : disks_) {
        if (disk.image == image) {
            return &disk;
        }
    }
    return nullptr;
}

std::optional<size_t> AttachState::findByName(const std::string& name) const {
    for (size_t i = 0; i < disks_.size(); ++i) {
        const AttachedDisk& disk = disks_[i];
        const std::string device = devicePath(disk.number);
        // substr(5) removes "/dev/", so "disk4" matches as well.
        if (name == device || name == device.substr(5)) {
            return i;
        }
        for (size_t s = 0; s < disk.volumes.size(); ++s) {
            const std::string slice = sliceDevicePath(disk.number, s + 1);
            // A slice or mount point stands for its whole disk, so the disk's index is returned.
            // Normalising works on the text alone and makes "/a/./b" equal to "/a/b".
            if (name == slice || name == slice.substr(5) ||
                fs::path(name).lexically_normal() ==
                    fs::path(disk.volumes[s].mountPoint).lexically_normal()) {
                return i;
            }
        }
    }
    return std::nullopt;
}

// With 4 and 6 in use this gives 5. The list is finite, so the loop ends.
int AttachState::freeNumber() const {
    for (int n = 4;; ++n) {
        bool used = false;
        for (const auto& disk : disks_) {
            used = used || disk.number == n;
        }
        if (!used) {
            return n;
        }
    }
}

void AttachState::save() const {
    nlohmann::json json = nlohmann::json::array();
    for (const auto& disk : disks_) {
        nlohmann::json volumes = nlohmann::json::array();
        for (const auto& volume : disk.volumes) {
            volumes.push_back({{"name", volume.name}, {"mountPoint", volume.mountPoint}});
        }
        json.push_back({{"number", disk.number}, {"image", disk.image}, {"volumes", volumes}});
    }
    // The text is complete before the file is emptied. Without the truncation, a shorter list
    // would leave the end of the old text behind it.
    const std::string text = json.dump(2) + "\n";
    // Rewritten in place under the lock, which every reader takes first.
    if (file_ && ::ftruncate(file_.get(), 0) == 0) {
        // Writes at offset 0 wherever reading left the file position.
        const ssize_t ignored = ::pwrite(file_.get(), text.data(), text.size(), 0);
        (void)ignored;
    }
}

} // namespace hdiutil
