// A plug-in bundle dropped on its own becomes a drag-install plan: where the copy goes, which
// installed copy it replaces, and the facts (real folder, fingerprints, signing identities) that
// the user approves and the runner re-checks before it replaces anything.
#pragma once

#include "Vessik/inspection/PackageInspector.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace vessik::PackageInspector {

// Fills the plan of the bundle at `plan.packagePath`. A bundle of a format that is not enabled
// is recorded as not selected and returns early. Throws PluginProblem (or passes on the
// hashing and trust errors) when the bundle cannot be planned safely.
void inspectLooseBundle(InstallPlan& plan, const std::set<PlugInFormat>& enabledFormats,
                        const LogSink& log);

struct InstalledCopyLocation {
    std::filesystem::path destination;
    bool exists = false;
    std::string resolvedFolder; // real path of the destination's parent, letter case kept
};

// Where a bundle of that name goes in the system folder: the one installed copy (up to three
// folders down, letter case ignored) or the folder plus the name. Throws PluginProblem when the
// bundle is installed in several places, the destination is a link, or its folder resolves
// outside the system folder. The runner calls this again before it copies.
InstalledCopyLocation locateInstalledCopy(const std::filesystem::path& systemFolder,
                                          std::string_view bundleName);

} // namespace vessik::PackageInspector
