/*
 * Records temporary folders and mounted devices and releases them on close. Both absorb and close
 * swap the lists into local variables under the mutex, so each entry is handed to a single caller
 * and the slow work runs unlocked. The closed flag is only a signal to others: registration does
 * not check it, and a later close picks up what was added meanwhile.
 */
#include "Vessik/archive/ArchiveSession.hpp"

#include "Vessik/base/FileTree.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/base/Uuid.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vessik {
namespace fs = std::filesystem;

namespace {

constexpr int detachAttempts = 3;
constexpr auto pauseAfterFailedDetach = std::chrono::seconds(1);

void appendUnique(std::vector<std::string>& devices, const std::string& device) {
    if (std::find(devices.begin(), devices.end(), device) == devices.end()) {
        devices.push_back(device);
    }
}

} // namespace

ArchiveSession::~ArchiveSession() {
    // No log is passed, so a request to eject a device by hand is lost here; call close with a log
    // first if the user should see it.
    close();
}

bool ArchiveSession::isClosed() const {
    std::lock_guard guard(lock_);
    return closed_;
}

void ArchiveSession::markClosed() {
    std::lock_guard guard(lock_);
    closed_ = true;
}

fs::path ArchiveSession::makeTemporaryDirectory(std::string_view prefix) {
    const fs::path parent = Platform::temporaryDirectory();
    const fs::path folder = parent / (std::string(prefix) + Uuid::random().toString());
    fs::create_directories(parent);
    // Unlike create_directories, mkdir fails if the folder already exists, so a folder made by
    // someone else is never adopted.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), folder.string());
    }
    // mkdir's mode passes through the umask; the folder must be exactly 0700.
    if (::chmod(folder.c_str(), 0700) != 0) {
        // Saved first, because rmdir may overwrite errno.
        const int error = errno;
        ::rmdir(folder.c_str());
        throw std::system_error(error, std::generic_category(), folder.string());
    }
    std::lock_guard guard(lock_);
    tempDirectories_.push_back(folder);
    return folder;
}

void ArchiveSession::registerMountedDevice(const std::string& device) {
    std::lock_guard guard(lock_);
    appendUnique(mountedDevices_, device);
}

void ArchiveSession::absorb(ArchiveSession& other) {
    if (&other == this) {
        return;
    }
    std::vector<fs::path> folders;
    std::vector<std::string> devices;
    {
        // This lock is released before the session's own is taken. Holding both could deadlock two
        // sessions that absorb each other.
        std::lock_guard guard(other.lock_);
        folders.swap(other.tempDirectories_);
        devices.swap(other.mountedDevices_);
    }
    std::lock_guard guard(lock_);
    tempDirectories_.insert(tempDirectories_.end(), folders.begin(), folders.end());
    for (const auto& device : devices) {
        appendUnique(mountedDevices_, device);
    }
}

void ArchiveSession::close(const Log& log) noexcept {
    std::vector<fs::path> folders;
    std::vector<std::string> devices;
    {
        std::lock_guard guard(lock_);
        folders.swap(tempDirectories_);
        devices.swap(mountedDevices_);
        closed_ = true;
    }
    const Log discard = [](const std::string&) {};
    // Devices go before folders because an attached image file may lie inside an extracted folder.
    // Newest first matters likewise: an image found inside another one must be detached before the
    // outer one.
    for (auto device = devices.rbegin(); device != devices.rend(); ++device) {
        detachDevice(*device, log ? log : discard);
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        // An extracted archive may hold folders that deny writing, even to their owner.
        std::error_code ignored;
        FileTree::remove(*folder, ignored);
    }
}

void ArchiveSession::detachDevice(const std::string& device, const Log& log) noexcept {
    const fs::path hdiutil = PluginConstants::toolPath(PluginConstants::hdiutilPath);
    // A device that stays stuck can take 3 × (60 + 1) = 183 seconds, and close handles devices one
    // after another.
    for (int attempt = 0; attempt < detachAttempts; ++attempt) {
        try {
            Subprocess::runChecked(hdiutil, {"detach", device, "-quiet"},
                                   static_cast<double>(PluginConstants::toolTimeoutSeconds));
            // Success leaves at once, without the pause or the message.
            return;
        } catch (...) {
            // Busy volumes often free up a moment later; the pause gives them that moment.
        }
        std::this_thread::sleep_for(pauseAfterFailedDetach);
    }
    try {
        if (log) {
            log("Please eject " + Text::maskedControls(device) + " manually.");
        }
    } catch (...) {
        // A failing log sink must not stop the rest of the clean-up.
    }
}

std::vector<fs::path> ArchiveSession::temporaryDirectories() const {
    std::lock_guard guard(lock_);
    // Returns a copy, so the caller can go through it while other threads change the list.
    return tempDirectories_;
}

std::vector<std::string> ArchiveSession::mountedDevices() const {
    std::lock_guard guard(lock_);
    return mountedDevices_;
}

} // namespace vessik
