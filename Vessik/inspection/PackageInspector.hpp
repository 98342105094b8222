// Package inspection: what a package or loose bundle would install.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// `PackageInspector` is one namespace spread over headers named after what they hold:
// PackageInspection (a package's plan), PackageInfoTargets (the bundles a package names),
// InstallerChoices (the installer's choices), LooseBundleInspector, PlanNotes,
// CrossPlanConflicts and InstallVerification.
namespace vessik::PackageInspector {

// Where inspection writes its scan-log lines, one line per call, in order.
using LogSink = std::function<void(const std::string&)>;

// Whether `path` lies below `folder`: both made absolute and standardised ("." and ".."
// removed, links not resolved), lower-cased, and the path begins with the folder followed by
// "/". A folder is not inside itself.
bool isPathInside(std::string_view path, std::string_view folder);

// The sum of the sizes of every item below the folder that is not a folder (hidden items and
// bundle contents included, links counted as themselves, never followed). Items whose size
// cannot be read add nothing; a folder that cannot be walked gives 0. Never throws.
std::int64_t directorySize(const std::filesystem::path& folder);

} // namespace vessik::PackageInspector
