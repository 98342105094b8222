// The folder of one privileged run under the user's temporary directory ("bramlet-run-<UUID>",
// "bramlet-uninstall-<UUID>"): made 0755 so that root's runner can read it, and removed with
// everything in it when the object goes, on every path of the run.
#pragma once

#include <filesystem>
#include <string_view>

namespace bramlet {

class RunFolder {
public:
    // Makes "<temporary directory>/<prefix><UUID>" with its intermediate folders. Throws
    // std::system_error (the platform's error, unchanged) when it cannot be made.
    explicit RunFolder(std::string_view prefix);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Creates the empty event file "events.ndjson" (0644) and returns its path. A failure is not
    // reported here: the runner refuses a missing event file and says so.
    std::filesystem::path createEventFile() const;

private:
    std::filesystem::path path_;
};

// Removes the folder and everything in it; errors are ignored. A stop request that was already
// on its way when the run ended can still create its file while the folder is being emptied,
// which makes the last step fail; removing again clears it, and once the folder is gone nothing
// can recreate it (the stop request never creates folders).
void removeRunFolder(const std::filesystem::path& folder);

} // namespace bramlet
