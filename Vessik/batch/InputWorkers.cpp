// The preview's worker threads. Inputs are claimed in order; a worker expands its input when the
// input before it has been expanded, hashes it, then waits until every earlier input is hashed, so
// that its guess of which candidates are copies covers every fingerprint an earlier input can own;
// then it inspects. The caller's thread assembles the earliest input not yet assembled step by
// step as its worker ends each one, taking the worker's lines as they come.
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/batch/internal/InputScan.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace vessik::BatchEngine {
namespace {

constexpr const char* replacedScan = "This scan was replaced by a newer one.";

// One input after another on the caller's thread: each step is done when assembly asks for it,
// so every line goes straight to the log.
class InPlace final : public InputProgress {
public:
    InPlace(const std::vector<std::unique_ptr<InputWork>>& inputs, const ScanSettings& settings)
        : inputs_(inputs), settings_(settings) {}

    void expanded(std::size_t input, BatchLog& log) override {
        expandInput(*inputs_[input], settings_, log.sink());
    }
    void hashed(std::size_t input) override { hashInput(*inputs_[input]); }
    void settled(std::size_t, std::size_t, BatchLog&) override {}
    void released(std::size_t) override {}

private:
    const std::vector<std::unique_ptr<InputWork>>& inputs_;
    const ScanSettings& settings_;
};

class Workers final : public InputProgress {
public:
    Workers(const std::vector<std::unique_ptr<InputWork>>& inputs, const ScanSettings& settings,
            ArchiveSession& session, unsigned count)
        : inputs_(inputs), settings_(settings), session_(session), opened_(inputs.size(), false),
          settled_(inputs.size(), 0), done_(inputs.size(), false) {
        threads_.reserve(count);
        try {
            for (unsigned i = 0; i < count; ++i) {
                threads_.emplace_back([this] { run(); });
            }
        } catch (...) {
            stopAndJoin();
            throw;
        }
    }

    ~Workers() override { stopAndJoin(); }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void expanded(std::size_t input, BatchLog& log) override {
        forwardUntil(&inputs_[input]->lines, &log, [&] { return expandedPrefix_ > input; });
    }
    void hashed(std::size_t input) override {
        forwardUntil(nullptr, nullptr, [&] { return opened_[input]; });
    }
    void settled(std::size_t input, std::size_t candidate, BatchLog& log) override {
        forwardUntil(&inputs_[input]->candidates[candidate]->lines, &log,
                     [&] { return settled_[input] > candidate || done_[input]; });
    }
    void released(std::size_t input) override {
        forwardUntil(nullptr, nullptr, [&] { return done_[input]; });
    }

private:
    // Waits until `reached` holds, handing the lines that arrive in `pending` meanwhile to `log`
    // outside the lock; the worker logs under the lock before it moves on, so once the step is
    // reached every line of it has been handed on.
    template <typename Reached>
    void forwardUntil(std::vector<std::string>* pending, BatchLog* log, Reached reached) {
        std::unique_lock hold(mutex_);
        for (;;) {
            changed_.wait(hold,
                          [&] { return (pending && !pending->empty()) || reached() || stopping_; });
            std::vector<std::string> lines;
            if (pending) {
                lines = std::exchange(*pending, {});
            }
            const bool done = reached();
            const bool stopped = stopping_;
            const std::exception_ptr failure = failure_;
            hold.unlock();
            for (const std::string& line : lines) {
                appendLog(line, *log);
            }
            if (failure) {
                std::rethrow_exception(failure);
            }
            if (done) {
                return;
            }
            if (stopped) {
                throw PluginProblem(replacedScan);
            }
            hold.lock();
        }
    }
    // A sink that keeps the worker's lines for the assembling thread.
    PackageInspector::LogSink keptIn(std::vector<std::string>& lines) {
        return [this, &lines](const std::string& line) {
            {
                const std::lock_guard hold(mutex_);
                lines.push_back(line);
            }
            changed_.notify_all();
        };
    }

    // Stops claiming inputs, lets the started ones end and joins every thread.
    void stopAndJoin() {
        {
            const std::lock_guard hold(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    void run() {
        try {
            while (const std::optional<std::size_t> index = claim()) {
                work(*index);
            }
        } catch (...) {
            const std::lock_guard hold(mutex_);
            failure_ = std::current_exception();
            stopping_ = true;
        }
        changed_.notify_all();
    }

    std::optional<std::size_t> claim() {
        const std::lock_guard hold(mutex_);
        if (!stopping_ && session_.isClosed()) {
            stopping_ = true;
            changed_.notify_all();
        }
        if (stopping_ || next_ == inputs_.size()) {
            return std::nullopt;
        }
        return next_++;
    }

    void work(std::size_t index) {
        InputWork& input = *inputs_[index];
        {
            std::unique_lock hold(mutex_);
            changed_.wait(hold, [&] { return expandedPrefix_ == index || stopping_; });
            if (expandedPrefix_ != index) {
                return;
            }
        }
        expandInput(input, settings_, keptIn(input.lines));
        {
            const std::lock_guard hold(mutex_);
            ++expandedPrefix_;
        }
        changed_.notify_all();
        hashInput(input);
        {
            std::unique_lock hold(mutex_);
            opened_[index] = true;
            while (hashedPrefix_ < inputs_.size() && opened_[hashedPrefix_]) {
                ++hashedPrefix_;
            }
            changed_.notify_all();
            changed_.wait(hold, [&] { return hashedPrefix_ >= index || stopping_; });
            if (hashedPrefix_ < index) {
                return;
            }
        }
        inspect(index);
        {
            const std::lock_guard hold(mutex_);
            done_[index] = true;
        }
        changed_.notify_all();
    }

    // Inspects the hashed candidates in order, up to the first that fails; a candidate whose
    // fingerprint an earlier input or an earlier candidate of this one has is guessed a copy.
    void inspect(std::size_t index) {
        // Earlier inputs are hashed and no longer change their candidates.
        std::set<std::string> known;
        for (std::size_t i = 0; i < index; ++i) {
            for (const auto& candidate : inputs_[i]->candidates) {
                if (candidate->fingerprint) {
                    known.insert(*candidate->fingerprint);
                }
            }
        }
        InputWork& input = *inputs_[index];
        for (const auto& candidate : input.candidates) {
            if (!candidate->fingerprint) {
                return;
            }
            if (!known.insert(*candidate->fingerprint).second) {
                candidate->outcome = CandidateWork::Outcome::skipped;
            } else {
                inspectCandidate(*candidate, input.name, settings_, keptIn(candidate->lines));
            }
            {
                const std::lock_guard hold(mutex_);
                ++settled_[index];
            }
            changed_.notify_all();
            if (candidate->outcome == CandidateWork::Outcome::failed) {
                return;
            }
        }
    }

    const std::vector<std::unique_ptr<InputWork>>& inputs_;
    const ScanSettings& settings_;
    ArchiveSession& session_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::vector<bool> opened_;
    std::size_t expandedPrefix_ = 0;   // inputs before it are expanded
    std::size_t hashedPrefix_ = 0;     // inputs before it are opened and hashed
    std::vector<std::size_t> settled_; // per input, its candidates the worker is done with
    std::vector<bool> done_;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_; // last: started once everything above exists
};

void assembleAll(const std::vector<std::unique_ptr<InputWork>>& inputs,
                 const ScanSettings& settings, ScanState& state, ArchiveSession& scanSession,
                 BatchLog& log, InputProgress& progress) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (scanSession.isClosed()) {
            throw PluginProblem(replacedScan);
        }
        assembleInput(i, *inputs[i], settings, state, scanSession, log, progress);
    }
}

} // namespace

void scanInputs(const std::vector<std::unique_ptr<InputWork>>& inputs, ScanSettings settings,
                ScanState& state, ArchiveSession& scanSession, BatchLog& log, unsigned workers) {
    const unsigned count = std::min<std::size_t>(workers, inputs.size());
    if (count <= 1) {
        InPlace progress(inputs, settings);
        assembleAll(inputs, settings, state, scanSession, log, progress);
        return;
    }
    ToolSlots slots(std::min<std::ptrdiff_t>(count, maxConcurrentToolRuns));
    settings.slots = &slots;
    Workers threads(inputs, settings, scanSession, count);
    assembleAll(inputs, settings, state, scanSession, log, threads);
}

} // namespace vessik::BatchEngine
