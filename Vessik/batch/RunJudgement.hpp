// The rules that judge an install run at its end from what the runner's events established (a
// BatchRunRecord): whether the run is incomplete and why, what it achieved, and the log lines
// that close it. Pure functions, so a run's every ending is tested without a screen.
#pragma once

#include "Vessik/batch/BatchRunRecord.hpp"
#include "Vessik/batch/PostInstallSummary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vessik::RunJudgement {

// Why the run is incomplete, by the first rule that applies: a failure an event reported; the
// runner's list of completed plans is not the confirmed one, or the plans were not confirmed
// one after another in run order; a stop was requested and fewer plans were confirmed (then it
// is not incomplete: it stopped as requested); the runner's status is not 0 or fewer plans were
// confirmed. Absent when none applies.
std::optional<std::string> incompleteReason(const BatchRunRecord& run, bool stopRequested,
                                            std::int32_t status);

// What the run achieved; `incomplete` becomes the summary's error message.
PostInstallSummary summary(const BatchRunRecord& run, bool stopRequested,
                           std::optional<std::string> incomplete);

// The lines that close the run's log, in order: the findings left outstanding or unconfirmed
// under one heading, the note on copied AUs, and the plug-ins that need a restart.
std::vector<std::string> closingLogLines(const PostInstallSummary& summary);

} // namespace vessik::RunJudgement
