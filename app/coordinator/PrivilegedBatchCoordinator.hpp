// The application's side of the runner protocol: a batch install run with its stop request, and
// an uninstall run. Each prepares a run folder under the user's temporary directory (manifest,
// empty event file, stop request, staged package copies), hands the runner's command line to the
// administrator prompt, passes on the runner's events and removes the folder on every path.
//
// Both runs are blocking calls: the caller decides which thread waits on the administrator
// prompt and the runner, and runs them on a background thread of its own. Events reach `onEvent`
// on background threads, one at a time and in order: the coordinator's own from the calling
// thread, the runner's from the launch thread.
#pragma once

#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/RunnerEvent.hpp"
#include "Vessik/model/RunnerManifest.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramlet {

class PrivilegedBatchCoordinator {
public:
    using EventCallback = std::function<void(const vessik::RunnerEvent&)>;

    // `applicationBundle` holds the runner at "Contents/Helpers/Kestrane"; by default the
    // running program's own bundle.
    explicit PrivilegedBatchCoordinator(
        std::optional<std::filesystem::path> applicationBundle = std::nullopt);

    // Installs the approved plans in order behind one administrator prompt. Returns the script
    // runner's status (0 only when the runner finished with exit code 0), or 1 when a stop was
    // requested before the prompt. Throws PluginProblem, or a file-system error unchanged.
    // Not to be called again before it has returned.
    std::int32_t runBatch(const std::vector<vessik::InstallPlan>& plans,
                          std::int64_t timeoutSeconds, const EventCallback& onEvent);

    // Asks the batch in flight to stop before its next plan; does nothing when none is in
    // flight. Never blocks the run and never fails.
    void requestStop();

    // Hands the system copies to the runner's uninstall mode behind one administrator prompt.
    // Returns the runner's last message; throws PluginProblem with that message (or
    // "Uninstall failed.") when the runner failed, or the launch's failure.
    std::string runUninstall(const std::vector<vessik::UninstallManifest::Target>& targets);

    // Where the runner lies inside an application bundle: "Contents/Helpers/Kestrane".
    static std::filesystem::path helperIn(const std::filesystem::path& applicationBundle);

    // Whether a batch is registered (from its run folder being ready until its end).
    bool isRunning() const;

private:
    class Registration;

    // The runner inside the application bundle; throws PluginProblem "Bundled install helper
    // not found at <path>." followed by `advice` when no executable file is there.
    std::filesystem::path requiredHelper(std::string_view advice) const;

    std::filesystem::path applicationBundle_;

    mutable std::mutex lock_; // guards the three fields below, nothing else
    std::optional<std::filesystem::path> stopFileURL_;
    std::optional<std::filesystem::path> ipcDirURL_;
    bool isRunning_ = false;
};

} // namespace bramlet
