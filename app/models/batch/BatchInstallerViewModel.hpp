// The whole state of the batch installer screen and everything the screen asks of it: the queued
// inputs, the formats, the scan that turns them into a preview, the privileged run of the
// approved plans with the runner's events, and the summary and report of a run. One instance
// lives as long as the process; its properties and operations belong to the main thread.
//
// Background work runs on workers of its own, made once from the services: "scan" (one scan at
// a time, so a new scan starts only when the previous one has ended) and "install" (the
// privileged run). The scan worker also closes each replaced archive session, which may take
// minutes while disk images detach: a scan that attaches the same image as the session before it
// must start only once that session has detached it, or the detach pulls the image from under
// the new scan. Results come back through the main-thread poster and are applied only while
// this object exists and, for a scan, only while its archive session is still the current one.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/models/JobsInFlight.hpp"
#include "app/models/Observable.hpp"
#include "app/models/OwnedWorker.hpp"
#include "app/models/batch/BatchBackends.hpp"
#include "app/models/batch/BatchRunCoordinator.hpp"
#include "app/models/batch/PlanExecutionState.hpp"

#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/batch/BatchRunRecord.hpp"
#include "Vessik/batch/PostInstallSummary.hpp"
#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"
#include "Vessik/model/RunnerEvent.hpp"

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bramlet {

class BatchInstallerViewModel final : public Observable {
public:
    // Every property below is this view model's to write.
    template <typename T> using Published = bramlet::Published<T, BatchInstallerViewModel>;

    // The seconds after which the runner reports a running installer as taking long.
    static constexpr std::int64_t installTimeoutSeconds = 1800;
    // How long quitting waits for a scan or a close still running.
    static constexpr std::chrono::milliseconds quitWaitLimit{30000};

    // The library's preview and the real coordinator of the running program's bundle.
    explicit BatchInstallerViewModel(AppServices services);
    BatchInstallerViewModel(AppServices services, BatchBackends backends);
    // Hands the current archive session to be closed; a scan or run still going on finishes
    // on its worker without touching this object.
    ~BatchInstallerViewModel() override;

    // Published properties, in declaration order.
    Published<std::vector<QUrl>> selectedInputURLs{*this, "selectedInputURLs"};
    // Absent (null) until a scan succeeds; each result is a new object.
    Published<std::shared_ptr<const vessik::BatchPreview>> preview{*this, "preview"};
    Published<bool> isScanning{*this, "isScanning", false};
    Published<std::optional<std::string>> scanError{*this, "scanError"};
    Published<std::set<std::string>> allowedNames{*this, "allowedNames"}; // lower-case
    Published<std::set<vessik::PlugInFormat>> enabledFormats{
        *this, "enabledFormats",
        std::set<vessik::PlugInFormat>(vessik::allPlugInFormats.begin(),
                                       vessik::allPlugInFormats.end())};
    Published<bool> skipUpToDate{*this, "skipUpToDate", true};
    Published<bool> skipFlagged{*this, "skipFlagged", false};
    Published<bool> isInstalling{*this, "isInstalling", false};
    Published<bool> stopRequested{*this, "stopRequested", false};
    Published<std::int64_t> currentInstallIndex{*this, "currentInstallIndex", 0};
    Published<std::int64_t> totalInstallCount{*this, "totalInstallCount", 0};
    Published<std::optional<vessik::Uuid>> activePlanID{*this, "activePlanID"};
    Published<std::optional<std::string>> heartbeatNote{*this, "heartbeatNote"};
    Published<std::map<vessik::Uuid, PlanExecutionState>> planStates{*this, "planStates"};
    Published<std::vector<std::string>> liveLogLines{*this, "liveLogLines"};
    Published<bool> showLogDrawer{*this, "showLogDrawer", false};
    Published<bool> showInstallConfirmation{*this, "showInstallConfirmation", false};
    Published<std::optional<vessik::PostInstallSummary>> postInstallSummary{*this,
                                                                            "postInstallSummary"};

    // Called at the end of a run that confirmed at least one plan; set by the shell.
    std::function<void()> onInstallDidFinish;

    // Derived values, computed afresh on every read.
    // "" without inputs, the path of a single input, else "<count> items queued".
    std::string inputSummaryText() const;
    // The preview's plans that a run would hand to the runner, in order.
    std::vector<vessik::InstallPlan> installablePlans() const;
    std::int64_t upToDateSkipCount() const;
    std::int64_t uncheckedFormatSkipCount() const;
    bool hasUnresolvedFlags() const;
    bool canInstall() const;
    // Whether the current scan's archive session is held (a scan runs or has succeeded and no
    // run has ended since).
    bool hasActiveSession() const { return activeSession_ != nullptr; }

    // Operations on the inputs; each does nothing while a run is on.
    void chooseInputs();
    // Queues the local file URLs not yet queued (by lower-cased path, the first one wins) and
    // rescans; anything that is not a local file is left out. `replace` empties the queue and
    // the allow list first.
    void addInputs(const std::vector<QUrl>& urls, bool replace);
    void clearInputs();
    void toggleAllowedName(const std::string& name);
    void setFormat(vessik::PlugInFormat format, bool enabled);
    // "Select All": every format on, and a rescan when inputs are queued.
    void selectAllFormats();
    void rescan();

    // The switches and the log drawer; they take effect whatever the state.
    void setSkipUpToDate(bool skip);
    void setSkipFlagged(bool skip);
    void toggleLogDrawer();
    void hideLogDrawer();

    // The install confirmation: shown on request, dismissed, or confirmed, which starts the run.
    void requestInstallConfirmation();
    void dismissInstallConfirmation();
    void confirmInstall();

    // The run.
    void startInstall();
    void requestStop();
    // One runner event of the run in progress; does nothing when no run is on.
    void handleRunnerEvent(const vessik::RunnerEvent& event);
    // The end of the run in progress with the coordinator's status, or with the failure it
    // threw; each does nothing when no run is on.
    void finishInstall(std::int32_t status);
    void finishInstallWithError(const std::string& message);

    // Saves the batch report where the user chooses; works in any state.
    void exportReport();

    // For the program's end: closes the current archive session here and now, then waits up to
    // `limit` for a scan or close still running (a scan that ends closes its own late folders).
    void closeSessionAtQuit(std::chrono::milliseconds limit = quitWaitLimit);

private:
    // Drops the current session: marks it closed, so its scan stops, and queues its release on
    // the scan worker, ahead of any scan started after it.
    void retireSession();
    bool isCurrentSession(const std::weak_ptr<vessik::ArchiveSession>& session) const;
    void appendLog(std::string line);
    void applyScanLog(const std::weak_ptr<vessik::ArchiveSession>& session, std::string line);
    void applyScanResult(const std::weak_ptr<vessik::ArchiveSession>& session,
                         std::shared_ptr<const vessik::BatchPreview> result);
    void applyScanFailure(const std::weak_ptr<vessik::ArchiveSession>& session,
                          std::string message);

    void handlePlanSucceeded(const vessik::RunnerEvent& event);
    void handleBatchCompleted(const vessik::RunnerEvent& event);
    void finishRun(std::optional<std::string> message);

    AppServices services_;
    PreviewBuilder buildPreview_;
    std::shared_ptr<BatchRunCoordinator> coordinator_;
    std::shared_ptr<vessik::ArchiveSession> activeSession_;
    std::optional<vessik::BatchRunRecord> run_;
    std::uint64_t runNumber_ = 0; // tells one run's posted events from another's
    // Every job of the two workers, for the wait at quit.
    std::shared_ptr<JobsInFlight> backgroundJobs_ = std::make_shared<JobsInFlight>();
    // Last, so they are destroyed first: a real worker finishes its jobs before it goes.
    OwnedWorker scans_;
    OwnedWorker installs_;
};

} // namespace bramlet
