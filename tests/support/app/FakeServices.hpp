// Desktop services that record what was asked of them and answer from what the test set.
#pragma once

#include "app/models/AppServices.hpp"

#include "tests/support/app/ManualMainQueue.hpp"
#include "tests/support/app/ManualWorkers.hpp"

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bramlet::test {

class FakeClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return time; }
    std::chrono::system_clock::time_point time{};
};

class FakeAlerts final : public AlertPresenter {
public:
    int present(const Alert& alert) override;
    void dismiss() override { ++dismissals; }
    std::vector<Alert> shown;
    int dismissals = 0;
    // Answers in order; when none is left, the default (first) button.
    std::deque<int> answers;
};

class FakePanels final : public FilePanels {
public:
    std::vector<QUrl> chooseToOpen(const OpenPanelRequest& request) override;
    std::optional<std::filesystem::path> chooseToSave(const SavePanelRequest& request) override;
    std::vector<OpenPanelRequest> openRequests;
    std::vector<SavePanelRequest> saveRequests;
    std::vector<QUrl> openAnswer;                    // empty: cancelled
    std::optional<std::filesystem::path> saveAnswer; // absent: cancelled
};

class FakeClipboard final : public Clipboard {
public:
    void setText(const std::string& value) override { text = value; }
    std::optional<std::string> text;
};

class FakeWorkspace final : public Workspace {
public:
    std::optional<std::string> revealInFileManager(const std::filesystem::path& path) override;
    std::optional<std::string> openUrl(const QUrl& url) override;
    bool launchApplication(const std::filesystem::path& application) override;
    std::optional<std::string> moveToTrash(const std::filesystem::path& path) override;

    std::vector<std::filesystem::path> revealed;
    std::vector<QUrl> opened;
    // The reason every reveal or opened address fails with; absent: they succeed.
    std::optional<std::string> revealFailure;
    std::optional<std::string> openFailure;
    std::vector<std::filesystem::path> launched;
    std::vector<std::filesystem::path> trashed; // moves that succeeded, in order
    // Paths whose move to the Trash fails, with the reason given.
    std::map<std::filesystem::path, std::string> trashFailures;
};

// Every service a view model takes, stepped by hand.
struct FakeServices {
    ManualMainQueue mainThread;
    ManualWorkers workers;
    FakeClock clock;
    FakeAlerts alerts;
    FakePanels panels;
    FakeClipboard clipboard;
    FakeWorkspace workspace;

    AppServices services() {
        return {mainThread, workers, clock, alerts, panels, clipboard, workspace};
    }
};

} // namespace bramlet::test
