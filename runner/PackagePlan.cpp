// Placeholder until the package planner's choice and verification services land: a package
// plan fails before anything is installed.
#include "runner/PlanStep.hpp"

#include "Vessik/PluginProblem.hpp"

namespace kestrane {

PlanOutcome installPackagePlan(vessik::InstallPlan&, const BatchContext&) {
    throw vessik::PluginProblem("This runner cannot install packages yet. Nothing was installed.");
}

} // namespace kestrane
