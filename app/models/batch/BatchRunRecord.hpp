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

namespace bramlet {

struct BatchRunRecord {
    std::vector<vessik::InstallPlan> runPlans;
    std::shared_ptr<const vessik::BatchPreview> runPreview;
    std::vector<vessik::Uuid> confirmedPlanIDs; // in the order of acceptance
    std::int64_t verifiedVersionTotal = 0;      // saturates
    std::optional<std::vector<vessik::Uuid>> reportedCompletedPlanIDs;
    std::optional<std::string> runFailureMessage;
    std::vector<vessik::Finding> collectedUnconfirmedFindings;
    std::set<vessik::Uuid> startedPlanIDs;
    std::set<vessik::Uuid> restartPlanIDs;

    // The UUIDs of runPlans, for telling the run's plans from any other the events name.
    std::set<vessik::Uuid> runPlanIDs;
    // Plans named by events that are not the run's, each logged once.
    std::set<vessik::Uuid> ignoredPlanIDs;
};

} // namespace bramlet
