// One line of the runner's event file ("events.ndjson"). Every field after `kind` is optional;
// which ones each kind carries is fixed by the writers (the runner and the coordinator).
#pragma once

#include "Vessik/base/Dates.hpp"
#include "Vessik/base/RecordEquality.hpp"
#include "Vessik/base/Uuid.hpp"
#include "Vessik/model/Finding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vessik {

struct RunnerEvent {
    enum class Kind {
        batchStarted,
        planStarted,
        log,
        heartbeat,
        stopAcknowledged,
        planSucceeded,
        planFailed,
        batchCompleted,
    };

    Date timestamp;
    Kind kind = Kind::log;
    std::optional<Uuid> planID;
    std::optional<std::int64_t> index; // 1-based position of the plan in the manifest
    std::optional<std::int64_t> total;
    std::optional<std::string> message;
    std::optional<std::int64_t> verifiedCount;
    std::optional<std::vector<Finding>> unconfirmedFindings;
    std::optional<bool> requiresRestart;
    std::optional<std::int64_t> exitCode;
    std::optional<std::vector<Uuid>> completedPlanIDs;

    auto fields() const {
        return std::tie(timestamp, kind, planID, index, total, message, verifiedCount,
                        unconfirmedFindings, requiresRestart, exitCode, completedPlanIDs);
    }
    friend bool operator==(const RunnerEvent& a, const RunnerEvent& b) { return sameFields(a, b); }
};

// The case name: "batchStarted", "planStarted", ...
std::string_view textValue(RunnerEvent::Kind kind);
std::optional<RunnerEvent::Kind> runnerEventKindFromText(std::string_view text); // exact

} // namespace vessik
