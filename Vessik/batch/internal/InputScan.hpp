// The preview's work on one input, in steps so that several inputs can be opened, hashed and
// inspected on worker threads while the result is still put together on the caller's thread in
// the user's order, exactly as a scan of one input after another decides it.
//
//   expandInput      expands the input into its own session (inputs take turns here, in order,
//                    so that disk images attach in the same order and under the same names)
//   hashInput        hashes every candidate
//   inspectCandidate trust check and inspection of one candidate that is not a known copy
//   assembleInput    in input order: decides each copy against the plans made so far, logs the
//                    input's lines, flags or keeps its plans
//
// Assembly follows the input's steps as they end: the earliest input not yet assembled has its
// lines logged as they are made, while a worker may still be inspecting it; only later inputs'
// lines wait. A worker may guess that a candidate is a copy of an earlier input's (the earlier
// input may still fail and leave no plan); assembly then inspects that candidate itself, so a
// wrong guess costs time, never a different result.
#pragma once

#include "Vessik/archive/ArchiveScanner.hpp"
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/batch/BatchEngine.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <vector>

namespace vessik::BatchEngine {

// The most tool runs one preview makes at the same time.
inline constexpr std::ptrdiff_t maxConcurrentToolRuns = 8;

// Bounds the tool runs of one preview; a null pointer means one thread and no bound.
class ToolSlots {
public:
    explicit ToolSlots(std::ptrdiff_t count) : free_(count) {}
    // Holds one slot for its lifetime.
    class Hold {
    public:
        explicit Hold(ToolSlots* slots) : slots_(slots) {
            if (slots_) {
                slots_->free_.acquire();
            }
        }
        ~Hold() {
            if (slots_) {
                slots_->free_.release();
            }
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ToolSlots* slots_;
    };

private:
    std::counting_semaphore<maxConcurrentToolRuns> free_;
};

// A candidate skipped as identical to a plan of an earlier input: if that plan later leaves the
// preview, the skipped input must not silently vanish with it.
struct IdenticalSkip {
    std::string inputName;
    std::string ownerName;
};

// The scan's result so far, touched by assembly only.
struct ScanState {
    std::map<std::string, std::string> seen; // fingerprint → owning input's display name
    std::vector<InstallPlan> plans;
    std::vector<FlaggedItem> flagged;
    std::vector<IdenticalSkip> skips;
    std::vector<SkippedUninstaller> skippedUninstallers;
};

// What every input of one scan shares; read only while inputs are worked on.
struct ScanSettings {
    const ArchiveScanner::ScanContext& context; // its allow names; each input has its own lists
    const std::set<PlugInFormat>& enabledFormats;
    std::filesystem::path planFolder;
    ToolSlots* slots = nullptr;
};

struct CandidateWork {
    enum class Outcome { pending, skipped, planned, failed };

    ArchiveScanner::Candidate candidate;
    std::optional<std::string> fingerprint; // absent when hashing failed
    Outcome outcome = Outcome::pending;
    std::optional<InstallPlan> plan;
    std::string error; // what failed, for Outcome::failed
    // What a worker's trust check and inspection logged, not yet handed to assembly.
    std::vector<std::string> lines;
};

struct InputWork {
    InputWork(std::filesystem::path input, std::string name)
        : input(std::move(input)), name(std::move(name)) {}

    std::filesystem::path input;
    std::string name; // the display name
    std::unique_ptr<ArchiveSession> session = std::make_unique<ArchiveSession>();
    std::vector<std::string> lines; // what a worker's expansion logged, not yet handed on
    std::vector<SkippedUninstaller> skippedUninstallers;
    std::optional<std::string> openError;
    // Stable addresses: each log's sink refers to its log.
    std::vector<std::unique_ptr<CandidateWork>> candidates;
};

// Where assembly learns how far an input's work has come. With workers each call waits for
// that step, handing the lines the worker logs meanwhile to `log`, and throws "This scan was
// replaced by a newer one." (or the worker's own failure) when the scan stops first; with none,
// assembly does the work itself when it gets there.
class InputProgress {
public:
    virtual ~InputProgress() = default;
    // The input is expanded, and its expansion's lines are logged.
    virtual void expanded(std::size_t input, BatchLog& log) = 0;
    // Every candidate of the input that can be hashed is.
    virtual void hashed(std::size_t input) = 0;
    // No worker will touch the candidate any more, and what it logged for it is logged: its
    // outcome is final unless it is still pending or a guessed copy.
    virtual void settled(std::size_t input, std::size_t candidate, BatchLog& log) = 0;
    // No worker works on the input any more.
    virtual void released(std::size_t input) = 0;
};

// Opens the input's archives and disk images and lists its candidates, logging to `log`.
void expandInput(InputWork& work, const ScanSettings& settings,
                 const PackageInspector::LogSink& log);

// Hashes the candidates in order, up to the first that fails.
void hashInput(InputWork& work);

// Checks the candidate's trust and inspects it, logging to `log`: planned or failed.
void inspectCandidate(CandidateWork& work, const std::string& inputName,
                      const ScanSettings& settings, const PackageInspector::LogSink& log);

// Adds the input at `index` to `state` and its lines to `log`; plans that stay move their
// session's resources into `scanSession`, an input without plans closes its session.
void assembleInput(std::size_t index, InputWork& work, const ScanSettings& settings,
                   ScanState& state, ArchiveSession& scanSession, BatchLog& log,
                   InputProgress& progress);

// Opens, inspects and assembles every input. With one worker each input is done in turn on this
// thread; with more, opening and inspection run on that many owned threads (never more than the
// inputs) while this thread assembles in input order. Throws "This scan was replaced by a newer
// one." when the session is closed before an input is assembled; inputs already started run to
// their end first, none is started after the close.
void scanInputs(const std::vector<std::unique_ptr<InputWork>>& inputs, ScanSettings settings,
                ScanState& state, ArchiveSession& scanSession, BatchLog& log, unsigned workers);

} // namespace vessik::BatchEngine
