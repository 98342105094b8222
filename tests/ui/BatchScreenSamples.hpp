// Previews the batch screen tests show.
#pragma once

#include "Vessik/model/RunnerEvent.hpp"

#include "tests/models/BatchPresenterSamples.hpp"

namespace bramlet::test {

// Two installable plans (an update of two bundles, one left to the installer, one format off;
// a drag-copied AU that asks for a restart), one up to date, flagged items, a set-aside
// uninstaller, a finding, too little disk and an unhandled file.
inline vessik::BatchPreview attentionPreview() {
    using vessik::PlugInFormat;
    auto synth = planWith(
        "Synth Bundle.dmg/Synth Installer.pkg",
        {bundle("/Library/Audio/Plug-Ins/VST3/Synth.vst3", PlugInFormat::vst3, "2.1.0", "2.0"),
         bundle("/Library/Audio/Plug-Ins/Components/Synth.component", PlugInFormat::au, "2.1.0",
                "2.0", std::nullopt),
         bundle("/Library/Audio/Plug-Ins/VST/Synth.vst", PlugInFormat::vst2, "2.1.0", "2.0",
                false)});
    synth.notes = {"The installer also adds a manager application."};
    auto drums = planWith("Drum Machine.component",
                          {bundle("/Library/Audio/Plug-Ins/Components/Drum Machine.component",
                                  PlugInFormat::au, "1.4")});
    drums.isDragInstall = true;
    drums.requiresRestart = true;
    drums.signer = "Developer ID Application: Pulse Works (PULSE12345)";
    auto reverb = upToDatePlan("Reverb");
    reverb.label = "Reverb Installer.pkg";

    vessik::BatchPreview preview;
    preview.inputURLs = {"/Users/me/Downloads/Synth Bundle.dmg",
                         "/Users/me/Downloads/Drum Machine.component"};
    preview.inputCount = 2;
    preview.plans = {synth, drums, reverb};
    preview.flagged = {{.name = "Old Delay.pkg",
                        .reason = "Installed Delay.vst3 is 3.0, the package has 2.5.",
                        .isDowngrade = true},
                       {.name = "Mystery.pkg",
                        .reason = "The package is not signed. Inspect manually.",
                        .isDowngrade = false}};
    preview.skippedUninstallers = {
        {.label = "Uninstall Synth.pkg", .allowName = "uninstall synth.pkg"}};
    preview.outstandingFindings = {
        skippedFinding("/Library/Audio/Plug-Ins/Components/Synth.component")};
    preview.unhandledItems = {"Read Me.pdf", "notes.txt"};
    preview.estimatedInstallBytes = 1610612736;
    preview.freeDiskBytes = 2147483648;
    return preview;
}

// Plans that install cleanly and nothing that needs attention.
inline vessik::BatchPreview cleanPreview(int planCount = 2) {
    vessik::BatchPreview preview;
    preview.inputURLs = {"/Users/me/Downloads/Installers"};
    for (int i = 0; i < planCount; ++i) {
        preview.plans.push_back(newPlan("Plugin " + std::to_string(i + 1)));
    }
    preview.estimatedInstallBytes = 52428800;
    preview.freeDiskBytes = 107374182400;
    return preview;
}

// A name of `length` characters that starts with `start`, as a vendor's long product names do.
inline std::string longName(const std::string& start, std::size_t length) {
    const std::string words =
        " Complete Production Suite Universal Edition for macOS Full Installer";
    std::string name = start;
    while (name.size() < length) {
        name += words;
    }
    name.resize(length);
    return name;
}

// Every name the preview shows at 90 to 120 characters: plan labels (one with both pills), a
// long signer, a long bundle file name, a flagged item, a set-aside uninstaller, a finding's
// path and the unhandled items.
inline vessik::BatchPreview longNamesPreview() {
    using vessik::PlugInFormat;
    auto suite =
        planWith(longName("Kettle Audio", 90) + ".pkg",
                 {bundle("/Library/Audio/Plug-Ins/VST3/" + longName("Kettle", 90) + ".vst3",
                         PlugInFormat::vst3, "12.0.4", "11.9.2"),
                  bundle("/Library/Audio/Plug-Ins/Components/Kettle.component", PlugInFormat::au,
                         "12.0.4", "11.9.2", std::nullopt)});
    suite.signer = "Developer ID Installer: Kettle Audio Professional Products International "
                   "Limited (Build Services) (KETTLE1234)";
    suite.isDragInstall = true;
    suite.requiresRestart = true;
    suite.notes = {longName("The installer also adds a manager application named", 120) + "."};
    auto second =
        planWith(longName("Northwind Orchestral Strings", 60) + ".pkg",
                 {bundle("/Library/Audio/Plug-Ins/VST3/Strings.vst3", PlugInFormat::vst3, "3.0")});
    second.requiresRestart = true;

    vessik::BatchPreview preview;
    preview.inputURLs = {"/Users/me/Downloads/" + longName("Kettle Audio", 100) + ".dmg",
                         "/Users/me/Downloads/Strings.pkg"};
    preview.inputCount = 2;
    preview.plans = {suite, second};
    preview.flagged = {{.name = longName("Old Delay", 100) + ".pkg",
                        .reason = "Installed Delay.vst3 is 3.0, the package has 2.5.",
                        .isDowngrade = true}};
    preview.skippedUninstallers = {{.label = "Uninstall " + longName("Kettle Audio", 100) + ".pkg",
                                    .allowName = "uninstall kettle.pkg"}};
    preview.outstandingFindings = {skippedFinding("/Library/Audio/Plug-Ins/Components/" +
                                                  longName("Kettle", 100) + ".component")};
    preview.unhandledItems = {longName("Read Me", 90) + ".pdf", "notes.txt"};
    preview.estimatedInstallBytes = 1610612736;
    preview.freeDiskBytes = 2147483648;
    return preview;
}

// The runner's events for one plan of a run of two, and the run's end.
inline vessik::RunnerEvent planStarted(const vessik::InstallPlan& plan, std::int64_t index) {
    return {.kind = vessik::RunnerEvent::Kind::planStarted,
            .planID = plan.id,
            .index = index,
            .total = 2,
            .message = "Installing " + plan.label + " (" + std::to_string(index) + "/2)"};
}

inline vessik::RunnerEvent planSucceeded(const vessik::InstallPlan& plan, std::int64_t verified,
                                         std::vector<vessik::Finding> unconfirmed = {}) {
    return {.kind = vessik::RunnerEvent::Kind::planSucceeded,
            .planID = plan.id,
            .message = "    Verified " + std::to_string(verified) + " version(s) of " + plan.label,
            .verifiedCount = verified,
            .unconfirmedFindings = std::move(unconfirmed)};
}

inline vessik::RunnerEvent
batchCompleted(std::int64_t exitCode, std::vector<vessik::Uuid> completed, std::string message) {
    return {.kind = vessik::RunnerEvent::Kind::batchCompleted,
            .message = std::move(message),
            .exitCode = exitCode,
            .completedPlanIDs = std::move(completed)};
}

} // namespace bramlet::test
