/*
 * Builds two fixed plans from literals, so repeated calls give the same values and tests can
 * compare against them.
 */
#include "tests/support/PlanSamples.hpp"

namespace bramlet::test {

using namespace vessik;

Uuid sampleUuid() {
    // The result of parse is dereferenced without a check, so the literal must remain a valid
    // UUID.
    return *Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

InstallPlan fullySetPlan() {
    // Values of like fields differ so that a mix-up shows: the bundle has versions 2.1.0, 2.0 and
    // 2.1.1, and the fingerprints are ab12, cd34 and ef56. The note combines a two-byte UTF-8
    // letter, quotes, a tab and the control byte 0x01, which a text encoding has to escape or
    // carry through. Designated initializers must keep the order in which the fields are declared.
    InstallPlan plan{
        .id = sampleUuid(),
        .sourceItemName = "Synth Bundle.dmg",
        .packagePath = "/Volumes/Synth/Synth Installer.pkg",
        .label = "Synth Bundle.dmg/Synth Installer.pkg",
        .signer = "Developer ID Installer: Nimbus Audio (TEAM123456)",
        .bundles = {BundleTarget{
            .path = "/Library/Audio/Plug-Ins/VST3/Synth.vst3",
            .format = PlugInFormat::vst3,
            .targetVersion = "2.1.0",
            .componentID = "com.nimbus.synth.vst3",
            .exists = true,
            .currentVersion = "2.0",
            .selected = true,
            .title = "VST3",
            .otherVersions = {"2.1.1"},
        }},
        .choiceIDs = {"vst3"},
        .choiceSettings = {ChoiceSetting{.id = "au", .selected = false}},
        .fingerprintHex = "ab12",
        .choiceChangesPlistPath = "/private/tmp/run/choices.plist",
        .requiresRestart = true,
        .estimatedSizeBytes = 1048576,
        .isDragInstall = false,
        .approval =
            LooseBundleApproval{
                .resolvedFolder = "/Library/Audio/Plug-Ins/VST3",
                .newFingerprint = "cd34",
                .oldFingerprint = "ef56",
                .identity = {.bundleID = "com.nimbus.synth", .teamID = "TEAM123456", .problem = ""},
                .previousIdentity = BundleIdentity{.bundleID = "com.nimbus.synth",
                                                   .teamID = "TEAM123456",
                                                   .problem = "Not notarized."},
            },
        .findings = {Finding{
            .kind = Finding::Kind::review,
            .packageLabel = "Synth Installer",
            .format = PlugInFormat::vst3,
            .path = "/Library/Audio/Plug-Ins/VST3/Synth.vst3",
            .currentVersion = "2.0b",
            .targetVersion = "2.1.0",
            .reason = "Versions cannot be compared.",
            .step = "Check the version after installing.",
        }},
        .notes = {"Caf\xC3\xA9 \"quoted\"\ttab\x01"},
    };
    // This field is set outside the initializer; minimalPlan leaves it at its default.
    plan.stagedPath = "/private/tmp/run/Synth Installer.pkg";
    return plan;
}

InstallPlan minimalPlan() {
    // Empty values are spelled out field by field. The id is the same as in fullySetPlan, so it
    // cannot tell the two samples apart.
    return InstallPlan{
        .id = sampleUuid(),
        .sourceItemName = "Synth.vst3",
        .packagePath = "/Users/me/Synth.vst3",
        .label = "Synth.vst3",
        .signer = "",
        .bundles = {},
        .choiceIDs = {},
        .choiceSettings = {},
        .fingerprintHex = "",
        .choiceChangesPlistPath = std::nullopt,
        .requiresRestart = false,
        .estimatedSizeBytes = 0,
        .isDragInstall = true,
        .approval = std::nullopt,
        .findings = {},
        .notes = {},
    };
}

} // namespace bramlet::test
