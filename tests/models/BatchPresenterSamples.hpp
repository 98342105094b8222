// Small plans and targets for the batch screen's presenter tests.
#pragma once

#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bramlet::test {

// Passing a current version already marks the bundle as existing, so exists matters only for one
// that is installed with no readable version: current nullopt and exists true. The selection has
// three states: true by default, false for switched off, and nullopt for no recorded choice, which
// has to be passed explicitly.
inline vessik::BundleTarget bundle(std::string path, vessik::PlugInFormat format,
                                   std::string target, std::optional<std::string> current = {},
                                   std::optional<bool> selected = true, bool exists = false) {
    return {.path = std::move(path),
            .format = format,
            .targetVersion = std::move(target),
            .exists = exists || current.has_value(),
            .currentVersion = std::move(current),
            .selected = selected};
}

// Fields not set here keep their defaults, and tests change them on the returned plan.
inline vessik::InstallPlan planWith(std::string label, std::vector<vessik::BundleTarget> bundles) {
    vessik::InstallPlan plan;
    // Two plans with the same label still differ by id, so a test that records run states must
    // keep the plan it made and use that id.
    plan.id = vessik::Uuid::random();
    plan.label = std::move(label);
    plan.signer = "Developer ID Installer: Nimbus Audio (TEAM123456)";
    plan.bundles = std::move(bundles);
    return plan;
}

// One VST3 bundle, not installed yet.
inline vessik::InstallPlan newPlan(const std::string& label) {
    // The label doubles as the file name: "Fresh" gives a bundle ending in Fresh.vst3.
    return planWith(label, {bundle("/Library/Audio/Plug-Ins/VST3/" + label + ".vst3",
                                   vessik::PlugInFormat::vst3, "1.0")});
}

// One VST3 bundle installed at the version it brings.
inline vessik::InstallPlan upToDatePlan(const std::string& label) {
    return planWith(label, {bundle("/Library/Audio/Plug-Ins/VST3/" + label + ".vst3",
                                   vessik::PlugInFormat::vst3, "1.0", "1.0")});
}

// One VST2 bundle switched off.
inline vessik::InstallPlan deselectedPlan(const std::string& label) {
    return planWith(label, {bundle("/Library/Audio/Plug-Ins/VST/" + label + ".vst",
                                   vessik::PlugInFormat::vst2, "1.0", std::nullopt, false)});
}

// Only the path varies, so findings from this helper can be told apart by it alone.
inline vessik::Finding skippedFinding(std::string path) {
    return {.kind = vessik::Finding::Kind::skipped,
            .packageLabel = "Synth.pkg",
            .format = vessik::PlugInFormat::au,
            .path = std::move(path),
            .currentVersion = "1.0",
            .targetVersion = "1.1",
            .reason = "AU is unchecked by the installer.",
            .step = "Check it in the installer."};
}

} // namespace bramlet::test
