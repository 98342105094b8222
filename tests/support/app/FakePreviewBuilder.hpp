// A preview builder that answers as the test scripts it, for driving the batch view model
// without tools. Each call records what it was asked, makes one temporary folder in the scan's
// session (so a test sees whether the session's close removed it) and runs the next scripted
// answer; without one it returns an empty preview. Callable from any thread.
#pragma once

#include "app/models/batch/BatchBackends.hpp"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace bramlet::test {

class FakePreviewBuilder : public std::enable_shared_from_this<FakePreviewBuilder> {
public:
    using Log = std::function<void(const std::string&)>;
    using Answer = std::function<vessik::BatchPreview(vessik::ArchiveSession&, const Log&)>;

    struct Call {
        std::vector<std::filesystem::path> inputs;
        std::set<std::string> allowNames;
        std::set<vessik::PlugInFormat> formats;
        std::filesystem::path folder; // made in the scan's session before the answer ran
    };

    // Logs the lines, then returns the preview.
    static Answer returning(vessik::BatchPreview preview, std::vector<std::string> lines = {});
    // Logs the lines, then throws a PluginProblem with the message.
    static Answer failing(std::string message, std::vector<std::string> lines = {});

    void willAnswer(Answer answer);
    PreviewBuilder builder();
    std::vector<Call> calls() const;

private:
    vessik::BatchPreview build(Call call, vessik::ArchiveSession& session, const Log& log);

    mutable std::mutex lock_;
    std::deque<Answer> answers_;
    std::vector<Call> calls_;
};

} // namespace bramlet::test
