/*
 * Hands out a callback that feeds each request into build(), which records the call and takes the
 * next answer from a queue. Answers are functions run with the scan's session and log, and
 * returning() and failing() make the two usual kinds. One mutex guards the queue and the records.
 */
#include "tests/support/app/FakePreviewBuilder.hpp"

#include "Vessik/base/PluginProblem.hpp"

namespace bramlet::test {

FakePreviewBuilder::Answer FakePreviewBuilder::returning(vessik::BatchPreview preview,
                                                         std::vector<std::string> lines) {
    // The answer owns its preview and lines and returns a copy, so it can be queued more than
    // once.
    return [preview = std::move(preview), lines = std::move(lines)](vessik::ArchiveSession&,
                                                                    const Log& log) {
        for (const auto& line : lines) {
            log(line);
        }
        return preview;
    };
}

FakePreviewBuilder::Answer FakePreviewBuilder::failing(std::string message,
                                                       std::vector<std::string> lines) {
    return [message = std::move(message), lines = std::move(lines)](
               vessik::ArchiveSession&, const Log& log) -> vessik::BatchPreview {
        for (const auto& line : lines) {
            log(line);
        }
        throw vessik::PluginProblem(message);
    };
}

void FakePreviewBuilder::willAnswer(Answer answer) {
    std::lock_guard guard(lock_);
    answers_.push_back(std::move(answer));
}

PreviewBuilder FakePreviewBuilder::builder() {
    // The callback shares ownership and keeps this object alive; the object must already be held
    // by a shared_ptr, or shared_from_this throws.
    return [self = shared_from_this()](const std::vector<std::filesystem::path>& inputs,
                                       const std::set<std::string>& allowNames,
                                       const std::set<vessik::PlugInFormat>& formats,
                                       vessik::ArchiveSession& session, const Log& log) {
        return self->build({inputs, allowNames, formats, {}}, session, log);
    };
}

std::vector<FakePreviewBuilder::Call> FakePreviewBuilder::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

vessik::BatchPreview FakePreviewBuilder::build(Call call, vessik::ArchiveSession& session,
                                               const Log& log) {
    // Made before the call is recorded, so calls() shows the folder even while the answer is still
    // running.
    call.folder = session.makeTemporaryDirectory("fake-scan-");
    Answer answer;
    {
        // Recording and taking the answer under one lock pairs the nth recorded call with the nth
        // answer.
        std::lock_guard guard(lock_);
        calls_.push_back(call);
        if (!answers_.empty()) {
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
    }
    if (!answer) {
        return {};
    }
    // Runs without the lock, so a slow answer does not block other threads and an answer may
    // itself use willAnswer() or calls().
    return answer(session, log);
}

} // namespace bramlet::test
