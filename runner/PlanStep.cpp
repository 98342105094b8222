/*
 * Runs the checks shared by both kinds of plan, then dispatches on `isDragInstall`.
 */
#include "runner/PlanStep.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/batch/PackageStaging.hpp"

namespace kestrane {

PlanOutcome installPlan(vessik::InstallPlan& plan, const BatchContext& context) {
    // Replaced first, so the link test and the chosen install step both use this same path.
    plan.packagePath = vessik::PackageStaging::readableSourcePath(plan);
    if (vessik::Hashing::isSymbolicLink(plan.packagePath)) {
        throw vessik::PluginProblem(std::string(packageChangedMessage));
    }
    if (plan.isDragInstall) {
        return installLooseBundlePlan(plan, context);
    }
    return installPackagePlan(plan, context);
}

} // namespace kestrane
