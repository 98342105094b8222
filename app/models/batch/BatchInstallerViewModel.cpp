// The inputs, the formats and the scan.
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "Vessik/base/Text.hpp"
#include "Vessik/model/PlanStatus.hpp"

#include <QDir>

#include <algorithm>
#include <utility>

namespace bramlet {
namespace fs = std::filesystem;

namespace {

// The URL as a queued input: a file on this machine with an absolute path, its "." and ".."
// components resolved. Anything else (a web link, a relative or empty path, a file on another
// host) is no input.
std::optional<QUrl> standardizedInput(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
        return std::nullopt;
    }
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

std::string pathOf(const QUrl& url) {
    return url.toLocalFile().toStdString();
}

std::string lowercasedPath(const QUrl& url) {
    return vessik::Text::lowercased(pathOf(url));
}

} // namespace

BatchInstallerViewModel::BatchInstallerViewModel(AppServices services)
    : BatchInstallerViewModel(services, systemBatchBackends()) {}

BatchInstallerViewModel::BatchInstallerViewModel(AppServices services, BatchBackends backends)
    : services_(services), buildPreview_(std::move(backends.buildPreview)),
      coordinator_(std::move(backends.coordinator)),
      scans_(*this, services, "scan", WorkPriority::userInitiated, backgroundJobs_),
      installs_(*this, services, "install", WorkPriority::standard, backgroundJobs_) {}

BatchInstallerViewModel::~BatchInstallerViewModel() {
    retireSession();
}

// Derived values

std::string BatchInstallerViewModel::inputSummaryText() const {
    const auto& inputs = selectedInputURLs();
    if (inputs.empty()) {
        return "";
    }
    if (inputs.size() == 1) {
        return pathOf(inputs.front());
    }
    return std::to_string(inputs.size()) + " items queued";
}

std::vector<vessik::InstallPlan> BatchInstallerViewModel::installablePlans() const {
    std::vector<vessik::InstallPlan> plans;
    if (!preview() || enabledFormats().empty()) {
        return plans;
    }
    for (const auto& plan : preview()->plans) {
        if (vessik::isLeftOutOfRun(plan, skipUpToDate())) {
            continue;
        }
        plans.push_back(plan);
    }
    return plans;
}

std::int64_t BatchInstallerViewModel::upToDateSkipCount() const {
    if (!preview() || !skipUpToDate()) {
        return 0;
    }
    const auto& plans = preview()->plans;
    return std::count_if(plans.begin(), plans.end(), [](const vessik::InstallPlan& plan) {
        return !vessik::isFullyDeselected(plan) && vessik::isUpToDate(plan);
    });
}

std::int64_t BatchInstallerViewModel::uncheckedFormatSkipCount() const {
    if (!preview()) {
        return 0;
    }
    const auto& plans = preview()->plans;
    return std::count_if(plans.begin(), plans.end(), [](const vessik::InstallPlan& plan) {
        return vessik::isFullyDeselected(plan);
    });
}

bool BatchInstallerViewModel::hasUnresolvedFlags() const {
    return preview() && !preview()->flagged.empty() && !skipFlagged();
}

bool BatchInstallerViewModel::canInstall() const {
    return activeSession_ && !isScanning() && !isInstalling() && !installablePlans().empty() &&
           !hasUnresolvedFlags();
}

// Inputs

void BatchInstallerViewModel::chooseInputs() {
    if (isInstalling()) {
        return;
    }
    const std::vector<QUrl> chosen = services_.panels.chooseToOpen({
        .title = "Choose Plugin Installers or Folders",
        .message = "Select one or more .pkg, .mpkg, .dmg, .zip, loose plugin bundles, or folders.",
        .canChooseFiles = true,
        .canChooseDirectories = true,
        .allowsMultipleSelection = true,
        .treatsFilePackagesAsDirectories = false,
    });
    if (chosen.empty()) {
        return;
    }
    addInputs(chosen, selectedInputURLs().empty());
}

void BatchInstallerViewModel::addInputs(const std::vector<QUrl>& urls, bool replace) {
    if (isInstalling()) {
        return;
    }
    std::vector<QUrl> standardized;
    for (const QUrl& url : urls) {
        if (auto input = standardizedInput(url)) {
            standardized.push_back(std::move(*input));
        }
    }
    if (standardized.empty()) {
        return;
    }
    if (replace) {
        selectedInputURLs.set({});
        allowedNames.set({});
    }
    selectedInputURLs.update([&](std::vector<QUrl>& queued) {
        std::set<std::string> seen;
        for (const QUrl& url : queued) {
            seen.insert(lowercasedPath(url));
        }
        for (QUrl& url : standardized) {
            if (seen.insert(lowercasedPath(url)).second) {
                queued.push_back(std::move(url));
            }
        }
    });
    postInstallSummary.set(std::nullopt);
    rescan();
}

void BatchInstallerViewModel::clearInputs() {
    if (isInstalling()) {
        return;
    }
    retireSession();
    selectedInputURLs.set({});
    isScanning.set(false);
    preview.set(nullptr);
    scanError.set(std::nullopt);
    allowedNames.set({});
    postInstallSummary.set(std::nullopt);
    liveLogLines.set({});
    planStates.set({});
}

void BatchInstallerViewModel::toggleAllowedName(const std::string& name) {
    if (isInstalling()) {
        return;
    }
    const std::string key = vessik::Text::lowercased(name);
    allowedNames.update([&](std::set<std::string>& names) {
        if (names.erase(key) == 0) {
            names.insert(key);
        }
    });
    rescan();
}

void BatchInstallerViewModel::setFormat(vessik::PlugInFormat format, bool enabled) {
    if (isInstalling()) {
        return;
    }
    enabledFormats.update([&](std::set<vessik::PlugInFormat>& formats) {
        if (enabled) {
            formats.insert(format);
        } else {
            formats.erase(format);
        }
    });
    if (!selectedInputURLs().empty()) {
        rescan();
    }
}

void BatchInstallerViewModel::selectAllFormats() {
    if (isInstalling()) {
        return;
    }
    enabledFormats.set(std::set<vessik::PlugInFormat>(vessik::allPlugInFormats.begin(),
                                                      vessik::allPlugInFormats.end()));
    if (!selectedInputURLs().empty()) {
        rescan();
    }
}

// The switches, the log drawer and the confirmation

void BatchInstallerViewModel::setSkipUpToDate(bool skip) {
    skipUpToDate.set(skip);
}

void BatchInstallerViewModel::setSkipFlagged(bool skip) {
    skipFlagged.set(skip);
}

void BatchInstallerViewModel::toggleLogDrawer() {
    showLogDrawer.set(!showLogDrawer());
}

void BatchInstallerViewModel::hideLogDrawer() {
    showLogDrawer.set(false);
}

void BatchInstallerViewModel::requestInstallConfirmation() {
    showInstallConfirmation.set(true);
}

void BatchInstallerViewModel::dismissInstallConfirmation() {
    showInstallConfirmation.set(false);
}

void BatchInstallerViewModel::confirmInstall() {
    showInstallConfirmation.set(false);
    startInstall();
}

// The scan

void BatchInstallerViewModel::rescan() {
    if (selectedInputURLs().empty() || isInstalling()) {
        return;
    }
    retireSession();
    isScanning.set(true);
    scanError.set(std::nullopt);
    preview.set(nullptr);
    postInstallSummary.set(std::nullopt);
    liveLogLines.set({});
    planStates.set({});

    auto session = std::make_shared<vessik::ArchiveSession>();
    activeSession_ = session;
    std::vector<fs::path> inputs;
    for (const QUrl& url : selectedInputURLs()) {
        inputs.emplace_back(pathOf(url));
    }

    // The job holds everything it uses by value: it may run after this object is gone, and it
    // uses `this` only in the steps it hands back. Those hold the session weakly, so its last
    // owner (and with it any close) is always a background thread.
    scans_.submit([this, session = std::move(session), inputs = std::move(inputs),
                   allowNames = allowedNames(), formats = enabledFormats(),
                   build = buildPreview_](const OwnedWorker::Reply& reply) mutable {
        const std::weak_ptr<vessik::ArchiveSession> identity = session;
        const auto log = [&](const std::string& line) {
            reply([this, identity, line] { applyScanLog(identity, line); });
        };
        std::optional<std::string> failure;
        try {
            auto result = std::make_shared<const vessik::BatchPreview>(
                build(inputs, allowNames, formats, *session, log));
            reply([this, identity, result = std::move(result)] {
                applyScanResult(identity, result);
            });
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "The scan failed.";
        }
        if (failure) {
            session->close();
            reply([this, identity, message = std::move(*failure)] {
                applyScanFailure(identity, message);
            });
        }
        // Replaced while it ran: whatever it registered after the close goes now.
        if (session->isClosed()) {
            session->close();
        }
        session.reset();
    });
}

void BatchInstallerViewModel::retireSession() {
    auto session = std::exchange(activeSession_, nullptr);
    if (!session) {
        return;
    }
    // A scan still working with it stops at its next input now, and the close follows it on the
    // same worker, so the next scan's first tool run comes after the last detach.
    session->markClosed();
    scans_.submit([session = std::move(session)](const OwnedWorker::Reply&) mutable {
        session->close();
        session.reset();
    });
}

bool BatchInstallerViewModel::isCurrentSession(
    const std::weak_ptr<vessik::ArchiveSession>& session) const {
    return activeSession_ && !session.owner_before(activeSession_) &&
           !activeSession_.owner_before(session);
}

void BatchInstallerViewModel::appendLog(std::string line) {
    liveLogLines.modify([&](std::vector<std::string>& lines) { lines.push_back(std::move(line)); });
}

void BatchInstallerViewModel::applyScanLog(const std::weak_ptr<vessik::ArchiveSession>& session,
                                           std::string line) {
    if (isCurrentSession(session)) {
        appendLog(std::move(line));
    }
}

void BatchInstallerViewModel::applyScanResult(const std::weak_ptr<vessik::ArchiveSession>& session,
                                              std::shared_ptr<const vessik::BatchPreview> result) {
    // A result that is not applied needs nothing more here: its session was handed to the
    // scan worker when it was replaced, and the scan closed what it registered after that.
    if (!isCurrentSession(session)) {
        return;
    }
    std::map<vessik::Uuid, PlanExecutionState> states;
    for (const auto& plan : result->plans) {
        states[plan.id] = PlanExecutionState::pending();
    }
    preview.set(std::move(result));
    isScanning.set(false);
    planStates.set(std::move(states));
}

void BatchInstallerViewModel::applyScanFailure(const std::weak_ptr<vessik::ArchiveSession>& session,
                                               std::string message) {
    if (!isCurrentSession(session)) {
        return;
    }
    scanError.set(std::move(message));
    isScanning.set(false);
    // Already closed by the scan; the scan worker only lets go of it.
    retireSession();
}

void BatchInstallerViewModel::closeSessionAtQuit(std::chrono::milliseconds limit) {
    if (auto session = std::exchange(activeSession_, nullptr)) {
        // The program is ending: the close cannot wait for a worker that would outlive it.
        session->close();
    }
    backgroundJobs_->waitUntilIdle(limit);
}

} // namespace bramlet
