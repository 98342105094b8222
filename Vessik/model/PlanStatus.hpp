// The status of an install plan and the selection tests the batch screen makes of it: pure
// functions of the plan's bundle targets. "Selected" means `selected` is absent or true.
#pragma once

#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace vessik {

enum class PlanStatus { newInstall, update, upToDate, downgrade, flagged, skipped, review };

// "New", "Update", "Up to Date", "Downgrade", "Flagged", "Skipped", "Review": display text and
// JSON value.
std::string_view textValue(PlanStatus status);
std::optional<PlanStatus> planStatusFromText(std::string_view text); // exact, case-sensitive

// The first rule that applies: no bundles, review; all switched off, skipped; a selected
// bundle's current version newer than a version it would install, downgrade; up to date;
// a selected installed bundle with a newer target, update; else by presence of the selected
// bundles: none installed, new; all installed, review; some, update. Never `flagged`.
PlanStatus status(const InstallPlan& plan);

// Every selected bundle is installed at the one version it would install (no other versions
// listed); false when nothing is selected.
bool isUpToDate(const InstallPlan& plan);

// The formats of the selected bundles, each once, in order of first appearance.
std::vector<PlugInFormat> selectedFormats(const InstallPlan& plan);

// There are bundles and every one is switched off.
bool isFullyDeselected(const InstallPlan& plan);

// The next run would leave the plan out: every target switched off, or up to date while
// "Skip Up-to-Date" is on. The one rule for what a run installs and what the queue greys out.
bool isLeftOutOfRun(const InstallPlan& plan, bool skipUpToDate);

} // namespace vessik
