// Previews the batch screen tests show.
#pragma once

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

} // namespace bramlet::test
