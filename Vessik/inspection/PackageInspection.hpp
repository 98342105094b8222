// A flat installer package's plan: the bundles it would install, the installer choices that keep
// the user's unchecked formats out, what the installer will really select, restart and size.
// Only the package's metadata documents are read; its payload is never unpacked. The caller has
// checked the package's signature and installer assessment before this reads anything.
#pragma once

#include "Vessik/inspection/PackageInspector.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

namespace vessik::PackageInspector {

// Fills the plan's bundles, choice settings and IDs, restart flag, size estimate, notes and
// findings (the caller has set id, names, path, label, signer and fingerprint). The installer
// writes its choice-changes file into `planFolder`. Throws PluginProblem when the formats the
// package installs cannot be told while some are disabled, or passes on the errors of the
// target reading, the installer evaluation and the plan notes.
void inspectPackage(InstallPlan& plan, const std::filesystem::path& planFolder,
                    const std::set<PlugInFormat>& enabledFormats, const LogSink& log);

// The bytes of an "installKBytes" text: an optional sign and decimal digits, nothing else.
// A negative count is no size; a count beyond the byte range saturates at the largest value.
std::optional<std::int64_t> installBytes(std::string_view installKBytes);

} // namespace vessik::PackageInspector
