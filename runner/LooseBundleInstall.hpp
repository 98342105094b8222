// The runner's own copy of a loose bundle into its system folder. Everything the user approved
// in the preview is tested again as root right before anything is replaced: the plan's names
// (one plain bundle name on each side, the destination inside its format's plug-in folder),
// the destination folder, the bundle to be replaced (or the free place), and the staged copy's
// signature, notarization, Team ID and content. The replaced bundle goes to a dated backup folder
// first and is put back when the copy cannot be moved into place.
#pragma once

#include "runner/EventEmitter.hpp"

#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <filesystem>
#include <string_view>

namespace kestrane {

// Installs the plan's first bundle from its `packagePath`; returns whether the stop file existed
// right after the copy was moved into place. Throws with a sentence for the user (PluginProblem,
// a tool's failure or a platform error).
bool installLooseBundle(const vessik::InstallPlan& plan, std::string_view backupStamp,
                        const std::filesystem::path& stopFile, EventEmitter& events);

// Throws PluginProblem with a sentence ending "Nothing was replaced." unless the destination is
// still as reviewed: no link, its parent resolving to the reviewed folder, and the reviewed
// bundle there (or nothing, when none was reviewed).
void verifyDestinationUnchanged(const std::filesystem::path& destination,
                                const std::filesystem::path& parent,
                                const vessik::LooseBundleApproval& approval);

// A plain name ending in the format's bundle extension (letter case ignored), with a name
// before it.
bool isPlainBundleName(std::string_view name, vessik::PlugInFormat format);

// Team IDs go into a code requirement as root: only upper-case letters and digits pass.
bool isPlainTeamID(std::string_view teamID);

} // namespace kestrane
