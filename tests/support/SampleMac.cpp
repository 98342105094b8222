/*
 * Fills a Mac root in two passes: signed bundles go straight into the plug-in folders, then
 * packages, a zip and a disk image are written to the user's installers folder. A short table of
 * parts becomes a package specification, which is written directly as an installer or turned into
 * bytes for an archive. Versions, paths and identifiers must agree between the two passes, since
 * they decide whether an installer is an update, a downgrade or a new install.
 */
#include "tests/support/SampleMac.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/BundleSealer.hpp"
#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/TestCA.hpp"
#include "tests/support/ZipWriter.hpp"

namespace bramlet::test::SampleMac {
namespace fs = std::filesystem;

namespace {

// Paths as the Mac sees them, without the root: packages carry them unchanged, while installed
// copies go through mac.path().
constexpr std::string_view components = "/Library/Audio/Plug-Ins/Components";
constexpr std::string_view vst3 = "/Library/Audio/Plug-Ins/VST3";
constexpr std::string_view vst2 = "/Library/Audio/Plug-Ins/VST";
constexpr std::string_view aax = "/Library/Application Support/Avid/Audio/Plug-Ins";
constexpr std::string_view clap = "/Library/Audio/Plug-Ins/CLAP";

// A package of one component per (choice ID, title, folder, bundle), each under its own choice.
struct Part {
    std::string choice;
    std::string title;
    std::string_view folder;
    std::string bundle;
    std::optional<std::string> startSelected = std::nullopt;
};

PackageSpec packageOf(const std::string& title, const std::string& maker,
                      const std::vector<Part>& parts, const std::string& version) {
    PackageSpec spec;
    spec.title = title;
    for (const Part& part : parts) {
        // Maker "synth" and choice "au" give the component com.kettle.synth.au and the choice
        // synth.au, which must match the synthChoice constants in the header.
        const std::string identifier = "com.kettle." + maker + "." + part.choice;
        spec.components.push_back(
            pluginComponent(identifier, std::string(part.folder), part.bundle, version));
        // The choice reaches its component through this identifier, so both must use the same
        // string.
        spec.choices.push_back({.id = maker + "." + part.choice,
                                .title = part.title,
                                .pkgRefs = {identifier},
                                .startSelected = part.startSelected});
    }
    return spec;
}

void installed(const MacRoot& mac, std::string_view folder, const std::string& bundle,
               const std::string& identifier, const std::string& version) {
    signedBundle(mac.path(folder) / bundle, identifier, version);
}

// The package written to a scratch file and read back: what a vendor puts into an archive.
std::string packageBytes(const MacRoot& mac, const PackageSpec& spec, std::string_view name) {
    const fs::path scratch = mac.tmp() / "sample-mac-build" / std::string(name);
    writePackage(scratch, spec);
    std::string bytes = readFile(scratch);
    // This deletes the whole sample-mac-build folder, so nothing else may be kept there between
    // calls.
    fs::remove_all(scratch.parent_path());
    return bytes;
}

} // namespace

fs::path signedBundle(const fs::path& path, std::string_view identifier, std::string_view version) {
    BundleBuilder(path)
        .value("CFBundleIdentifier", std::string(identifier))
        .value("CFBundleShortVersionString", std::string(version))
        .value("CFBundleVersion", std::string(version))
        .executable(path.stem().string(), "\xcf\xfa\xed\xfe\x0c\x00\x00\x01")
        .build();
    // Signing waits until the bundle is complete because the seal covers its files, and stapling
    // comes last because the notarization ticket belongs to the signed code.
    BundleSealer::sign(path, &TestCA::application());
    BundleSealer::staple(path);
    return path;
}

fs::path build(const MacRoot& mac) {
    // Installed plug-ins.
    const std::pair<std::string_view, std::string> synthCopies[] = {
        {components, "Kettle Synth.component"},
        {vst3, "Kettle Synth.vst3"},
        {vst2, "Kettle Synth.vst"},
        {aax, "Kettle Synth.aaxplugin"},
        {clap, "Kettle Synth.clap"}};
    for (const auto& [folder, bundle] : synthCopies) {
        installed(mac, folder, bundle, "com.kettle.synth", "1.0");
    }
    // 3.0 must stay above the 2.0 that the Drums package offers below, or the downgrade case is
    // lost.
    installed(mac, vst3, "Kettle Drums.vst3", "com.kettle.drums", "3.0");
    // Only the component format is installed, so the VST3 2.1 in the zip is a new install and not
    // an update of this copy.
    signedBundle(mac.home() / "Library/Audio/Plug-Ins/Components/Kettle Echo.component",
                 "com.kettle.echo", "2.0");

    const fs::path folder = mac.home() / "Downloads/Installers";
    fs::create_directories(folder);

    // No part covers AAX, so installing all four still leaves Kettle Synth.aaxplugin at 1.0.
    writePackage(folder / std::string(synthPackage),
                 packageOf("Kettle Synth", "synth",
                           {{"au", "Audio Units", components, "Kettle Synth.component"},
                            {"vst3", "VST3", vst3, "Kettle Synth.vst3"},
                            {"vst2", "Extras", vst2, "Kettle Synth.vst", "false"},
                            {"clap", "CLAP", clap, "Kettle Synth.clap"}},
                           "1.2"));

    ZipWriter zip;
    zip.file(std::string(echoPackage),
             packageBytes(mac,
                          packageOf("Kettle Echo", "echo",
                                    {{"vst3", "VST3", vst3, "Kettle Echo.vst3"}}, "2.1"),
                          echoPackage));
    zip.write(folder / std::string(echoZip));

    // Kept apart from sample-mac-build, which packageBytes() deletes while the image is being
    // assembled; this folder goes only after write() has returned.
    const fs::path lite = signedBundle(mac.tmp() / "sample-mac-lite" / std::string(bassLiteBundle),
                                       "com.kettle.basslite", "1.0");
    DiskImageBuilder()
        .volume(bassVolume)
        .file(bassVolume, bassPackage,
              packageBytes(mac,
                           packageOf("Kettle Bass", "bass",
                                     {{"au", "Audio Units", components, "Kettle Bass.component"}},
                                     "1.0"),
                           bassPackage),
              0644)
        .tree(bassVolume, bassLiteBundle, lite)
        .write(folder / std::string(bassImage));
    fs::remove_all(lite.parent_path());

    // An ordinary package that installs a bundle: its wording alone marks it as an uninstaller.
    writePackage(folder / std::string(uninstaller),
                 packageOf("Uninstall Kettle Synth", "synthremover",
                           {{"all", "Remove", vst3, "Kettle Synth Remover.vst3"}}, "1.0"));
    writePackage(
        folder / std::string(drumsPackage),
        packageOf("Kettle Drums", "drums", {{"vst3", "VST3", vst3, "Kettle Drums.vst3"}}, "2.0"));
    // The makers keysa and keysb give the two packages different component and choice identifiers,
    // so they collide only on the path of Kettle Keys.vst3.
    writePackage(
        folder / std::string(keysPackageA),
        packageOf("Kettle Keys", "keysa", {{"vst3", "VST3", vst3, "Kettle Keys.vst3"}}, "1.0"));
    writePackage(
        folder / std::string(keysPackageB),
        packageOf("Kettle Keys", "keysb", {{"vst3", "VST3", vst3, "Kettle Keys.vst3"}}, "1.1"));
    return folder;
}

} // namespace bramlet::test::SampleMac
