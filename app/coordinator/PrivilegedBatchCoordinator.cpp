/*
 * Runs a batch of installs through the bundled helper: it creates a run folder, stages the
 * packages, writes a manifest and gives PrivilegedLaunch the command line, whose result it
 * returns. The fields for the running batch are shared under lock_, so isRunning and requestStop
 * can be called from another thread while runBatch is busy. A stop request travels as a file in
 * the run folder.
 */
#include "app/coordinator/PrivilegedBatchCoordinator.hpp"

#include "app/coordinator/PrivilegedLaunch.hpp"
#include "app/coordinator/RunFolder.hpp"

#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/PluralText.hpp"
#include "Vessik/base/ResourceBundle.hpp"
#include "Vessik/base/StopRequest.hpp"
#include "Vessik/batch/PackageStaging.hpp"
#include "Vessik/protocol/ManifestFile.hpp"
#include "Vessik/protocol/RunFolderNames.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include <unistd.h>

namespace bramlet {
namespace fs = std::filesystem;
using vessik::RunnerEvent;

namespace {

// Wraps a message in the same event type the runner uses, so the caller handles one kind of
// stream.
RunnerEvent logEvent(std::string message) {
    RunnerEvent event;
    event.timestamp = vessik::Date::now();
    event.kind = RunnerEvent::Kind::log;
    event.message = std::move(message);
    return event;
}

// Closes the event stream of a run that was never launched. Its exit code of 1 matches what
// runBatch returns, and the list of completed plans is empty.
RunnerEvent stoppedBeforePromptEvent() {
    RunnerEvent event;
    event.timestamp = vessik::Date::now();
    event.kind = RunnerEvent::Kind::batchCompleted;
    event.message = "Stopped before anything was installed.";
    event.exitCode = 1;
    event.completedPlanIDs = std::vector<vessik::Uuid>{};
    return event;
}

} // namespace

// The registration of a batch in the coordinator's fields, ended on every path out of runBatch.
class PrivilegedBatchCoordinator::Registration {
public:
    // From here until the destructor runs, requestStop can reach this batch. The fields hold a
    // single batch, so a second registration in that time would replace the paths of the first.
    Registration(PrivilegedBatchCoordinator& owner, fs::path stopFile, fs::path runFolder)
        : owner_(owner) {
        std::lock_guard guard(owner_.lock_);
        owner_.stopFileURL_ = std::move(stopFile);
        owner_.ipcDirURL_ = std::move(runFolder);
        owner_.isRunning_ = true;
    }
    // Also runs when an exception leaves runBatch, so isRunning cannot stay true after a failed
    // batch.
    ~Registration() {
        std::lock_guard guard(owner_.lock_);
        owner_.stopFileURL_.reset();
        owner_.ipcDirURL_.reset();
        owner_.isRunning_ = false;
    }
    // A copy would clear the owner's fields when destroyed, while the batch was still running.
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    PrivilegedBatchCoordinator& owner_;
};

PrivilegedBatchCoordinator::PrivilegedBatchCoordinator(std::optional<fs::path> applicationBundle)
    : applicationBundle_(applicationBundle ? std::move(*applicationBundle)
                                           : vessik::ResourceBundle::mainBundle()) {}

fs::path PrivilegedBatchCoordinator::helperIn(const fs::path& applicationBundle) {
    return applicationBundle / "Contents" / "Helpers" / "Kestrane";
}

// The advice is appended straight after a full stop, so it must begin with a space.
fs::path PrivilegedBatchCoordinator::requiredHelper(std::string_view advice) const {
    const fs::path helper = helperIn(applicationBundle_);
    std::error_code ec;
    // Both checks are needed, because X_OK also succeeds on a directory that may be searched. The
    // error code overload makes a missing path count as false instead of throwing.
    if (!fs::is_regular_file(helper, ec) || ::access(helper.c_str(), X_OK) != 0) {
        throw vessik::PluginProblem("Bundled install helper not found at " + helper.string() + "." +
                                    std::string(advice));
    }
    return helper;
}

bool PrivilegedBatchCoordinator::isRunning() const {
    std::lock_guard guard(lock_);
    return isRunning_;
}

std::int32_t PrivilegedBatchCoordinator::runBatch(const std::vector<vessik::InstallPlan>& plans,
                                                  std::int64_t timeoutSeconds,
                                                  const EventCallback& onEvent) {
    // Checked first, so a missing helper throws before any folder is made or event sent.
    const fs::path helper = requiredHelper(" Rebuild Bramlet before installing.");
    // Declared before the registration, so the fields are cleared before the folder goes.
    const auto& names = vessik::RunFolderNames::installRun;
    const RunFolder folder(names.folderPrefix);
    const fs::path manifestPath = folder.path() / names.manifestName;
    const fs::path eventsPath = folder.createEventFile();
    const fs::path stopPath = folder.path() / vessik::RunFolderNames::stopFileName;
    const Registration registration(*this, stopPath, folder.path());

    onEvent(logEvent("Preparing installers\u2026"));
    // The stop check is passed in so that staging can notice a request while it is still working,
    // and its messages reach the caller as log events.
    const std::vector<vessik::InstallPlan> staged = vessik::PackageStaging::stagePlans(
        plans, folder.path(), vessik::Platform::temporaryDirectory(),
        [&] { return vessik::StopRequest::exists(stopPath); },
        [&](const std::string& line) { onEvent(logEvent(line)); });
    // The last look before the launch: without it, a stop made during staging would still lead to
    // the administrator prompt.
    if (vessik::StopRequest::exists(stopPath)) {
        onEvent(stoppedBeforePromptEvent());
        return 1;
    }

    const vessik::Date now = vessik::Date::now();
    const vessik::RunnerManifest manifest{
        .schemaVersion = 1,
        .createdAt = now,
        .backupStamp = vessik::Dates::backupStamp(now),
        .timeoutSeconds = timeoutSeconds,
        .plans = staged,
    };
    // The digest comes from the write itself and goes on the command line beside the path, which
    // ties the request to the manifest just written.
    const std::string digest =
        vessik::ManifestFile::write(manifestPath, vessik::RunnerProtocol::manifestBytes(manifest));

    PrivilegedLaunch::Request request{
        .words = {helper.string(), "--manifest", manifestPath.string(), "--manifest-sha256", digest,
                  "--events", eventsPath.string(), "--stop-file", stopPath.string()},
        .prompt =
            "Bramlet needs administrator privileges to install " +
            vessik::pluralized(static_cast<std::int64_t>(plans.size()), "approved plugin package") +
            ".",
        .eventFile = eventsPath,
    };
    return PrivilegedLaunch::run(request, onEvent);
}

// Does nothing when no batch is registered.
void PrivilegedBatchCoordinator::requestStop() {
    std::optional<fs::path> stopFile;
    {
        // Only the path is copied under the lock; the file is written after its release, so the
        // disk access does not hold up isRunning or the end of the batch.
        std::lock_guard guard(lock_);
        stopFile = stopFileURL_;
    }
    if (!stopFile) {
        return;
    }
    try {
        vessik::StopRequest::write(*stopFile);
    } catch (const std::exception&) {
        // The run may just have ended and taken its folder with it.
    }
}

} // namespace bramlet
