// The preview's worker threads. Inputs are claimed in order; a worker expands its input when the
// input before it has been expanded, hashes it, then waits until every earlier input is hashed, so
// that its guess of which candidates are copies covers every fingerprint an earlier input can own;
// then it inspects. The caller's thread assembles each input as soon as it and all before it are
// done.
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/batch/internal/InputScan.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

namespace vessik::BatchEngine {
namespace {

constexpr const char* replacedScan = "This scan was replaced by a newer one.";

class Workers {
public:
    Workers(const std::vector<std::unique_ptr<InputWork>>& inputs, const ScanSettings& settings,
            ArchiveSession& session, unsigned count)
        : inputs_(inputs), settings_(settings), session_(session), opened_(inputs.size(), false),
          done_(inputs.size(), false) {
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

    ~Workers() { stopAndJoin(); }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Waits until the input is done; false when the scan stopped before it was.
    bool waitFor(std::size_t index) {
        std::unique_lock hold(mutex_);
        changed_.wait(hold, [&] { return done_[index] || stopping_; });
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return done_[index];
    }

private:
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
        expandInput(input, settings_);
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
        // Earlier inputs are hashed and no longer change their candidates.
        std::set<std::string> earlier;
        for (std::size_t i = 0; i < index; ++i) {
            for (const auto& candidate : inputs_[i]->candidates) {
                if (candidate->fingerprint) {
                    earlier.insert(*candidate->fingerprint);
                }
            }
        }
        inspectInput(input, settings_,
                     [&](const std::string& fingerprint) { return earlier.contains(fingerprint); });
        {
            const std::lock_guard hold(mutex_);
            done_[index] = true;
        }
        changed_.notify_all();
    }

    const std::vector<std::unique_ptr<InputWork>>& inputs_;
    const ScanSettings& settings_;
    ArchiveSession& session_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::vector<bool> opened_;
    std::size_t expandedPrefix_ = 0; // inputs before it are expanded
    std::size_t hashedPrefix_ = 0;   // inputs before it are opened and hashed
    std::vector<bool> done_;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_; // last: started once everything above exists
};

} // namespace

void scanInputs(const std::vector<std::unique_ptr<InputWork>>& inputs, ScanSettings settings,
                ScanState& state, ArchiveSession& scanSession, BatchLog& log, unsigned workers) {
    const unsigned count = std::min<std::size_t>(workers, inputs.size());
    if (count <= 1) {
        for (const auto& input : inputs) {
            if (scanSession.isClosed()) {
                throw PluginProblem(replacedScan);
            }
            expandInput(*input, settings);
            hashInput(*input);
            inspectInput(*input, settings, [&](const std::string& fingerprint) {
                return state.seen.contains(fingerprint);
            });
            assembleInput(*input, settings, state, scanSession, log);
        }
        return;
    }
    ToolSlots slots(std::min<std::ptrdiff_t>(count, maxConcurrentToolRuns));
    settings.slots = &slots;
    Workers threads(inputs, settings, scanSession, count);
    for (const auto& input : inputs) {
        if (scanSession.isClosed() || !threads.waitFor(&input - inputs.data())) {
            throw PluginProblem(replacedScan);
        }
        assembleInput(*input, settings, state, scanSession, log);
    }
}

} // namespace vessik::BatchEngine
