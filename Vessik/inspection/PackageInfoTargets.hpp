// The bundles that a package's PackageInfo documents promise to install, and the target-level
// helpers that package and loose-bundle inspection share.
//
// Bundle paths in package metadata are macOS paths; a target's `path` is the real path where the
// bundle lies (the same text on a Mac, under the Mac root when simulated), so that targets from
// packages, loose bundles and installed copies compare alike.
#pragma once

#include "Vessik/base/XmlDocument.hpp"
#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace vessik::PackageInspector {

// One target per usable `bundle` element (and `bundle` inside `bundle-version`) of each
// "pkg-info" document, in document and element order, unmerged, `selected` absent. Elements
// without a path, with a ".." piece, outside their format's system folder, of no plug-in
// format, repeated in one document, or without a version while their format is enabled are
// dropped. Throws PluginProblem "Check linked plugin manually — <path>" when a bundle's place
// is a symbolic link.
std::vector<BundleTarget> readPackageInfoTargets(const std::vector<XmlDocument>& documents,
                                                 const std::set<PlugInFormat>& enabledFormats);

// The direct "bundle" children of each element, concatenated in order.
std::vector<XmlElement> bundleElements(const std::vector<XmlElement>& elements);

// Whether any target's format is enabled (false for no targets).
bool includesEnabledFormat(const std::vector<BundleTarget>& targets,
                           const std::set<PlugInFormat>& enabledFormats);

// One target per path (letter case ignored), in order of first appearance: the selected (else
// newest) member, with the other offered versions listed and its selection left open when there
// are any.
std::vector<BundleTarget> mergeDuplicateTargets(const std::vector<BundleTarget>& targets);

// Items one to three levels below the folder whose name equals `name` ignoring letter case,
// never searching inside bundle-like folders or through symbolic links.
std::vector<std::filesystem::path> findBundles(const std::filesystem::path& folder,
                                               std::string_view name);

// The members of `formats` that are not enabled, in order, repeats kept.
std::vector<PlugInFormat> disabledFormats(const std::vector<PlugInFormat>& formats,
                                          const std::set<PlugInFormat>& enabledFormats);

// The settings that select, in order.
std::vector<ChoiceSetting> selectedSettings(const std::vector<ChoiceSetting>& settings);

// For an installed bundle that the installer leaves unchecked while the package offers a newer
// or incomparable version: a `skipped` (newer) or `review` finding telling the user how to
// select it. Nothing otherwise.
std::optional<Finding> uncheckedFormatFinding(std::string_view packageLabel,
                                              const BundleTarget& target);

} // namespace vessik::PackageInspector
