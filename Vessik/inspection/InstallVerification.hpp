// What an installer or a drag install really put on disk, held against the versions the preview
// promised. The runner calls this as root after every plan, before it reports the plan as done.
#pragma once

#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <cstdint>
#include <filesystem>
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
//
// Only bundles below one of `plugInFolders` (the real paths of the plug-in folders that may be
// read for this plan) are looked at: the runner verifies as root, and a path elsewhere would
// tell the caller what root can see there. Any other target that is not deselected fails the
// verification as "<name> expected <version>, not verified (outside the plug-in folders)"
// without being looked at.
std::pair<std::int64_t, std::vector<Finding>>
verifyInstalled(const InstallPlan& plan, const std::vector<std::filesystem::path>& plugInFolders);

// Whether the path lies below one of the folders by plain names (no empty, "." or ".." piece,
// no control byte; the folder's letter case ignored) and no link on the way from the folder down
// to the bundle's Contents/Info.plist leads elsewhere. Only lstat is used, and only below the
// folder.
bool isVerifiablePath(const std::string& path,
                      const std::vector<std::filesystem::path>& plugInFolders);

// What was found at a bundle's path, for the texts that tell the user: the version read there,
// else "an unreadable version" when anything exists at the path, else "nothing".
std::string foundVersionText(const std::string& path, const std::optional<std::string>& version);

} // namespace vessik::PackageInspector
