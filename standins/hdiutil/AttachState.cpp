#include "AttachState.hpp"

#include "common/StandinContext.hpp"

#include <fcntl.h>
#include <fstream>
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

AttachState::AttachState(const fs::path& stateDir) {
    const fs::path dir = stateDir / "hdiutil";
    std::error_code ec;
    fs::create_directories(dir, ec);
    file_ = dir / "attached.json";
    lockFd_ = ::open((dir / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ >= 0) {
        ::flock(lockFd_, LOCK_EX);
    }
    auto text = standin::readFile(file_);
    if (!text) {
        return;
    }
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

AttachState::~AttachState() {
    if (lockFd_ >= 0) {
        ::flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
    }
}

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
        if (name == device || name == device.substr(5)) {
            return i;
        }
        for (size_t s = 0; s < disk.volumes.size(); ++s) {
            const std::string slice = sliceDevicePath(disk.number, s + 1);
            if (name == slice || name == slice.substr(5) ||
                fs::path(name).lexically_normal() ==
                    fs::path(disk.volumes[s].mountPoint).lexically_normal()) {
                return i;
            }
        }
    }
    return std::nullopt;
}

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
    const fs::path temporary = file_.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << json.dump(2) << "\n";
    }
    std::error_code ec;
    fs::rename(temporary, file_, ec);
}

} // namespace hdiutil
