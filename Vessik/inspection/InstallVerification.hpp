// What an installer or a drag install really put on disk, held against the versions the preview
// promised. The runner calls this as root after every plan, before it reports the plan as done.
#pragma once

#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vessik::PackageInspector {

// The number of bundles confirmed at their promised version and, in target order, an
// `unconfirmed` finding for every bundle whose selection was not known and that could not be
// confirmed. A plan without bundles gives 0 and one finding about the package itself.
// Throws PluginProblem "Installer finished but verification failed — …" when a bundle that was
// certainly selected is missing or carries another version.
std::pair<std::int64_t, std::vector<Finding>> verifyInstalled(const InstallPlan& plan);

// What was found at a bundle's path, for the texts that tell the user: the version read there,
// else "an unreadable version" when anything exists at the path, else "nothing".
std::string foundVersionText(const std::string& path, const std::optional<std::string>& version);

} // namespace vessik::PackageInspector
