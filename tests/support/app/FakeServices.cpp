/*
 * Each fake appends the request to a public list and answers from fields the test set. Alert
 * answers are used up one by one, while panel answers and workspace failures stay until the test
 * changes them.
 */
#include "tests/support/app/FakeServices.hpp"

namespace bramlet::test {

int FakeAlerts::present(const Alert& alert) {
    shown.push_back(alert);
    // Button 0 is the answer once the queue is empty, so a test scripts only the alerts it cares
    // about.
    if (answers.empty()) {
        return 0;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<QUrl> FakePanels::chooseToOpen(const OpenPanelRequest& request) {
    openRequests.push_back(request);
    return openAnswer;
}

std::optional<std::filesystem::path> FakePanels::chooseToSave(const SavePanelRequest& request) {
    saveRequests.push_back(request);
    return saveAnswer;
}

std::optional<std::string> FakeWorkspace::revealInFileManager(const std::filesystem::path& path) {
    revealed.push_back(path);
    return revealFailure;
}

std::optional<std::string> FakeWorkspace::openUrl(const QUrl& url) {
    opened.push_back(url);
    return openFailure;
}

bool FakeWorkspace::launchApplication(const std::filesystem::path& application) {
    launched.push_back(application);
    return true;
}

std::optional<std::string> FakeWorkspace::moveToTrash(const std::filesystem::path& path) {
    // A scripted failure returns before the path is recorded, and nothing on disk is touched
    // either way.
    const auto failure = trashFailures.find(path);
    if (failure != trashFailures.end()) {
        return failure->second;
    }
    trashed.push_back(path);
    return std::nullopt;
}

} // namespace bramlet::test
