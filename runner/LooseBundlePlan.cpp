// A loose-bundle plan: the dropped bundle must still be the one reviewed, then the runner's own
// verified copy puts it in place and the installed version is checked.
#include "runner/LooseBundleInstall.hpp"
#include "runner/PlanStep.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/inspection/InstallVerification.hpp"

namespace kestrane {

PlanOutcome installLooseBundlePlan(vessik::InstallPlan& plan, const BatchContext& context) {
    if (vessik::Hashing::contentHash(plan.packagePath) != plan.fingerprintHex) {
        throw vessik::PluginProblem(std::string(packageChangedMessage));
    }
    const bool stopSeen =
        installLooseBundle(plan, context.backupStamp, context.stopFile, context.events);
    auto [verifiedCount, findings] =
        vessik::PackageInspector::verifyInstalled(plan, context.plugInFolders);
    return PlanOutcome{verifiedCount, std::move(findings), stopSeen};
}

} // namespace kestrane
