// The preview's work on one input, in three steps so that several inputs can be opened, hashed
// and inspected on worker threads while the result is still put together on the caller's thread
// in the user's order, exactly as a scan of one input after another decides it.
//
//   expandInput      expands the input into its own session (inputs take turns here, in order,
//                    so that disk images attach in the same order and under the same names)
//   hashInput        hashes every candidate
//   inspectInput     trust check and inspection of each candidate that is not a known copy
//   assembleInput    in input order: decides each copy against the plans made so far, logs the
//                    input's lines, flags or keeps its plans
//
// The inspection step may guess that a candidate is a copy of an earlier input's (the earlier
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
    std::string error;     // what failed, for Outcome::failed
    BatchLog log{nullptr}; // what the trust check and the inspection logged
};

struct InputWork {
    InputWork(std::filesystem::path input, std::string name)
        : input(std::move(input)), name(std::move(name)) {}

    std::filesystem::path input;
    std::string name; // the display name
    std::unique_ptr<ArchiveSession> session = std::make_unique<ArchiveSession>();
    BatchLog log{nullptr}; // what opening the input logged
    std::vector<SkippedUninstaller> skippedUninstallers;
    std::optional<std::string> openError;
    // Stable addresses: each log's sink refers to its log.
    std::vector<std::unique_ptr<CandidateWork>> candidates;
};

// Opens the input's archives and disk images and lists its candidates.
void expandInput(InputWork& work, const ScanSettings& settings);

// Hashes the candidates in order, up to the first that fails.
void hashInput(InputWork& work);

// Checks and inspects the hashed candidates in order, up to the first that fails; a candidate
// whose fingerprint `earlierHolds` or an earlier candidate of the input has is left as skipped.
void inspectInput(InputWork& work, const ScanSettings& settings,
                  const std::function<bool(const std::string&)>& earlierHolds);

// Adds the input's result to `state` and its lines to `log`; plans that stay move their session's
// resources into `scanSession`, an input without plans closes its session.
void assembleInput(InputWork& work, const ScanSettings& settings, ScanState& state,
                   ArchiveSession& scanSession, BatchLog& log);

// Opens, inspects and assembles every input. With one worker each input is done in turn on this
// thread; with more, opening and inspection run on that many owned threads (never more than the
// inputs) while this thread assembles in input order. Throws "This scan was replaced by a newer
// one." when the session is closed before an input is assembled; inputs already started run to
// their end first, none is started after the close.
void scanInputs(const std::vector<std::unique_ptr<InputWork>>& inputs, ScanSettings settings,
                ScanState& state, ArchiveSession& scanSession, BatchLog& log, unsigned workers);

} // namespace vessik::BatchEngine
