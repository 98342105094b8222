// Placeholder until the loose-bundle copy lands: a loose-bundle plan fails without touching
// anything, so a batch never reports an uninstalled bundle as installed.
#include "runner/PlanStep.hpp"

#include "Vessik/PluginProblem.hpp"

namespace kestrane {

PlanOutcome installLooseBundlePlan(vessik::InstallPlan&, const BatchContext&) {
    throw vessik::PluginProblem("This runner cannot copy loose bundles yet. Nothing was replaced.");
}

} // namespace kestrane
