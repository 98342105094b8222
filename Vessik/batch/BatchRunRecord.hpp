// What one install run keeps while it lasts: the plans handed to the runner, the preview they
// came from and what the runner's events have established so far. Made by each run, dropped
// at its end, never published.
#pragma once

#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vessik {

struct BatchRunRecord {
    std::vector<InstallPlan> runPlans;
    std::shared_ptr<const BatchPreview> runPreview;
    std::vector<Uuid> confirmedPlanIDs;    // in the order of acceptance
    std::int64_t verifiedVersionTotal = 0; // saturates
    std::optional<std::vector<Uuid>> reportedCompletedPlanIDs;
    std::optional<std::string> runFailureMessage;
    std::vector<Finding> collectedUnconfirmedFindings;
    std::set<Uuid> startedPlanIDs;
    std::set<Uuid> restartPlanIDs;

    // The UUIDs of runPlans, for telling the run's plans from any other the events name.
    std::set<Uuid> runPlanIDs;
    // Plans named by events that are not the run's, each logged once.
    std::set<Uuid> ignoredPlanIDs;
};

} // namespace vessik
