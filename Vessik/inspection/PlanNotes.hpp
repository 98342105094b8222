// The last step of inspecting a package or a loose bundle: one log line per bundle target, the
// findings for installed bundles that the installer leaves behind, and the refusals of plans
// that could install an unchecked format or downgrade an installed plug-in. Also the order in
// which a batch lists its findings.
#pragma once

#include "Vessik/inspection/PackageInspector.hpp"
#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <set>

namespace vessik::PackageInspector {

// Appends to the plan's notes and findings and writes its target lines to `log`. Throws
// PluginProblem "Cannot rule out installing unchecked formats (…). …" before any target line,
// or "Possible downgrade — …" after all of them; what was written before stays.
void appendPlanNotes(InstallPlan& plan, const std::set<PlugInFormat>& enabledFormats,
                     const LogSink& log);

// Skipped findings first, then by displayed name ignoring letter case in the user's locale.
bool findingPrecedes(const Finding& a, const Finding& b);

} // namespace vessik::PackageInspector
