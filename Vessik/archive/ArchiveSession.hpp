// Everything one scan leaves on the disk and in the system: temporary folders (extracted ZIP
// archives, the preview's choice files) and attached disk images. Whoever makes such a resource
// registers it here at once; `close` detaches every device and deletes every folder, and the
// destructor closes whatever is still registered, so a forgotten session leaves nothing behind.
//
// Shared between the screen's thread and the scan's thread (hold it in a std::shared_ptr); every
// list and flag update happens under the session's own mutex, tool runs and deletions outside it.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

class ArchiveSession final {
public:
    using Log = std::function<void(const std::string&)>;

    ArchiveSession() = default;
    ~ArchiveSession();
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;

    bool isClosed() const;
    // Closes the session without releasing anything yet: a scan working with it stops before
    // its next input, and close() (on a thread that may wait for the tools) releases the rest.
    void markClosed();

    // "<TMPDIR>/<prefix><UUID>" with mode 0700, registered before it is returned; a closed
    // session still accepts folders (the next close removes them). Throws std::system_error.
    std::filesystem::path makeTemporaryDirectory(std::string_view prefix);

    // Records a device the caller has just attached; a device already listed is kept once.
    void registerMountedDevice(const std::string& device);

    // Moves the other session's folders and devices into this one; its closed flag stays.
    void absorb(ArchiveSession& other);

    // Detaches the devices, newest first, then deletes the folders, newest first. Never throws;
    // may run any number of times, each run handling what was registered since the last.
    void close(const Log& log = nullptr) noexcept;

    // Up to three "hdiutil detach <device> -quiet" runs of 60 s, each failure followed by a
    // 1 s pause; after the third failure one log line "Please eject <device> manually.".
    static void detachDevice(const std::string& device, const Log& log) noexcept;

    // What is registered now, oldest first.
    std::vector<std::filesystem::path> temporaryDirectories() const;
    std::vector<std::string> mountedDevices() const;

private:
    mutable std::mutex lock_;
    std::vector<std::filesystem::path> tempDirectories_;
    std::vector<std::string> mountedDevices_;
    bool closed_ = false;
};

} // namespace vessik
