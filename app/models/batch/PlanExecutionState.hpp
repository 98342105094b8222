// The run state of one plan as the queue rows and badges show it. The payload fields mean
// something only in their own case (`verifiedCount` and `needsReview` when succeeded,
// `failureMessage` when failed); the factories leave the others at their defaults, so two
// states are equal exactly when their case and their payload are.
#pragma once

#include <cstdint>
#include <string>

namespace bramlet {

struct PlanExecutionState {
    enum class Case { succeeded, failed, pending, skippedUpToDate, installing };

    Case state = Case::pending;
    std::int64_t verifiedCount = 0;
    bool needsReview = false;
    std::string failureMessage;

    static PlanExecutionState succeeded(std::int64_t verifiedCount, bool needsReview) {
        return {Case::succeeded, verifiedCount, needsReview, {}};
    }
    static PlanExecutionState failed(std::string message) {
        return {Case::failed, 0, false, std::move(message)};
    }
    static PlanExecutionState pending() { return {}; }
    static PlanExecutionState skippedUpToDate() { return {Case::skippedUpToDate, 0, false, {}}; }
    static PlanExecutionState installing() { return {Case::installing, 0, false, {}}; }

    friend bool operator==(const PlanExecutionState&, const PlanExecutionState&) = default;
};

} // namespace bramlet
