// Checks across all plans of a batch, made after each plan was inspected on its own: bundles
// that several plans would install, and findings that no plan of the batch (or, after a run,
// nothing on disk) resolves.
#pragma once

#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vessik::PackageInspector {

// Source item name of every plan that takes part in a conflict → "<bundle> is in <label>
// (<version>) and <label> (<version>). Keep one.". Contested paths are visited in sorted order,
// so a plan in several conflicts always keeps the same text.
std::map<std::string, std::string> findCrossPlanConflicts(const std::vector<InstallPlan>& plans);

// The findings of `plans` that nothing resolves, one per subject (the highest orderable target
// wins), sorted by findingPrecedes. With a comparison list, a finding is resolved by a plan
// there that certainly installs its bundle at the wanted version or newer; without one, by the
// version installed on disk now, which then becomes the finding's current version.
std::vector<Finding> outstandingFindings(const std::vector<InstallPlan>& plans,
                                         const std::optional<std::vector<InstallPlan>>& comparison);

} // namespace vessik::PackageInspector
