// One plan of the install batch: re-checked against what the user reviewed, then installed by
// the step for its kind (a package through the platform installer, a loose bundle through the
// runner's own verified copy), then verified on disk.
#pragma once

#include "runner/EventEmitter.hpp"
#include "runner/InstallerSupervision.hpp"

#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrane {

// What every plan of one batch shares.
struct BatchContext {
    std::string backupStamp; // already checked to be "yyyy-MM-dd HHmmss"
    std::int64_t timeoutSeconds = 0;
    std::filesystem::path stopFile;
    EventEmitter& events;
    SupervisionTiming timing;
    std::vector<std::filesystem::path> plugInFolders; // the only folders verification reads
};

struct PlanOutcome {
    std::int64_t verifiedCount = 0;
    std::vector<vessik::Finding> unconfirmedFindings;
    bool stopSeen = false;
};

inline constexpr std::string_view packageChangedMessage =
    "Package changed since review. Run a fresh preview.";

// Replaces the plan's `packagePath` with the path the runner can read and may set
// `requiresRestart`. Throws with a sentence for the user (PluginProblem or a platform error).
PlanOutcome installPlan(vessik::InstallPlan& plan, const BatchContext& context);

// The two kinds of plan, after the checks that both share.
PlanOutcome installPackagePlan(vessik::InstallPlan& plan, const BatchContext& context);
PlanOutcome installLooseBundlePlan(vessik::InstallPlan& plan, const BatchContext& context);

} // namespace kestrane
