#pragma once

#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlanStatus.hpp"

namespace bramlet {

// The next run would leave the plan out: every target switched off, or up to date while
// "Skip Up-to-Date" is on. The one rule for what a run installs and what the queue greys out.
inline bool isLeftOutOfRun(const vessik::InstallPlan& plan, bool skipUpToDate) {
    return vessik::isFullyDeselected(plan) || (skipUpToDate && vessik::isUpToDate(plan));
}

} // namespace bramlet
