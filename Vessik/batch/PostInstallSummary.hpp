// What one install run achieved, as the run-summary panel shows it after the run.
#pragma once

#include "Vessik/model/Finding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vessik {

struct PostInstallSummary {
    std::int64_t completedCount = 0; // run plans whose success was accepted
    std::int64_t totalPlanned = 0;   // run plans
    std::int64_t verifiedVersionCount = 0;
    bool stoppedEarly = false;
    std::optional<std::string> errorMessage; // why the run is incomplete; absent when it is not
    std::vector<Finding> outstandingFindings;
    std::vector<Finding> unconfirmedFindings;
    std::vector<std::string> restartPackages; // plan labels, in run order
    bool copiedAnyAU = false;

    friend bool operator==(const PostInstallSummary&, const PostInstallSummary&) = default;
};

} // namespace vessik
