// Builds flat installer packages for tests: product archives (a Distribution and several
// component packages) or bare component packages, with real gzip'd cpio payloads.
//
//   PackageSpec synth;
//   synth.title = "Synth";
//   synth.components = {pluginComponent("com.maker.synth.au", "/Library/Audio/Plug-Ins/Components",
//                                       "Synth.component", "1.2.0"),
//                       pluginComponent("com.maker.synth.vst3", "/Library/Audio/Plug-Ins/VST3",
//                                       "Synth.vst3", "1.2.0")};
//   synth.choices = {{.id = "au", .title = "Audio Unit", .pkgRefs = {"com.maker.synth.au"}},
//                    {.id = "vst3", .title = "VST3", .pkgRefs = {"com.maker.synth.vst3"}}};
//   writePackage(dir / "Synth.pkg", synth);
//
// The choices are also the choices-outline: each top-level choice is a line, its `children`
// nested lines. Packages are signed and notarized as a vendor ships them (TestCA's installer
// identity, PackageSigner) unless the package description says otherwise. Every generated document
// can be replaced by raw text, and `editXar` has the last word on the archive (checksum, signature,
// hostile table-of-contents edits).
#pragma once

#include "tests/support/CpioWriter.hpp"
#include "tests/support/TestCA.hpp"
#include "tests/support/XarWriter.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramlet::test {

// One `bundle` element of a PackageInfo.
struct PackageBundle {
    std::string path{};                   // the "path" attribute, e.g. "./Synth.vst3"
    std::string identifier{};             // "id"
    std::optional<std::string> version{}; // "CFBundleShortVersionString"; left out when absent
    std::optional<std::string> bundleVersion{}; // "CFBundleVersion"; left out when absent
    bool underBundleVersion = false; // listed inside `bundle-version` instead of directly
};

struct ComponentSpec {
    std::string identifier{}; // PackageInfo "identifier" and the Distribution's pkg-ref id
    std::string version = "1.0";
    std::string folderName{}; // folder inside a product archive; default identifier + ".pkg"
    std::optional<std::string> installLocation = "/"; // absent: attribute left out
    std::vector<PackageBundle> bundles{};
    std::vector<CpioFileEntry> payload{}; // names as stored: "./Synth.vst3/Contents/..."
    CpioFormat payloadFormat = CpioFormat::odc;
    // "installKBytes" of `payload` and of the pkg-ref; absent: the payload's file sizes in KiB,
    // rounded up. Any text is written verbatim.
    std::optional<std::string> installKBytes{};
    std::optional<std::string> postinstallAction{}; // PackageInfo, e.g. "restart"
    std::optional<std::string> onConclusion{}; // the Distribution's pkg-ref, e.g. "RequireRestart"
    std::optional<std::string> packageInfoXml{}; // replaces the generated PackageInfo
    std::optional<std::string> payloadBytes{};   // replaces the gzip'd cpio; "" leaves it out
};

struct ChoiceSpec {
    std::string id{};
    std::string title{};
    std::vector<std::string> pkgRefs{}; // component identifiers this choice owns
    std::string description{};
    // Written only when set: "true", "false" or a script expression.
    std::optional<std::string> startSelected{};
    std::optional<std::string> startEnabled{};
    std::optional<std::string> startVisible{};
    std::optional<std::string> selected{};
    std::optional<std::string> enabled{};
    std::optional<std::string> visible{};
    std::vector<ChoiceSpec> children{}; // nested outline lines
};

struct PackageSpec {
    std::string title = "Test Package";
    std::vector<ComponentSpec> components{};
    std::vector<ChoiceSpec> choices{};
    bool writeOutline = true;   // false: choices without a choices-outline
    bool productArchive = true; // false: a bare component package made of components[0]
    std::optional<std::string> distributionXml{}; // replaces the generated Distribution
    std::string distributionExtra{};              // raw XML appended inside installer-gui-script
    std::vector<XarEntry> extraEntries{};         // appended after the package's own entries
    XarChecksum checksum = XarChecksum::sha1;
    const TestIdentity* signer = &TestCA::installer(); // nullptr: unsigned
    bool notarized = true;                   // staples a notarization ticket to the written file
    std::function<void(XarSpec&)> editXar{}; // last word before the archive is built
};

std::string distributionXml(const PackageSpec& spec);
std::string packageInfoXml(const ComponentSpec& component);
// The gzip'd cpio payload of the component.
std::string payloadBytes(const ComponentSpec& component);
// The "installKBytes" text of the component.
std::string installKBytesText(const ComponentSpec& component);

// The archive of the package, signed when its description names a signer (the notarization ticket
// is stapled to the written file only).
XarSpec packageXarSpec(const PackageSpec& spec);
// Builds and writes the package, creating parent folders; returns the archive image.
XarImage writePackage(const std::filesystem::path& path, const PackageSpec& spec);

// The XML Info.plist (BundleBuilder's plistBytes) with CFBundleIdentifier, CFBundleName,
// CFBundlePackageType "BNDL", CFBundleShortVersionString and CFBundleVersion.
std::string infoPlistXml(std::string_view identifier, std::string_view name,
                         std::string_view version);
// Payload entries of a minimal bundle "./<bundleName>": its folders, Contents/Info.plist and
// Contents/MacOS/<name> (a few placeholder bytes).
std::vector<CpioFileEntry> bundlePayload(std::string_view bundleName, std::string_view identifier,
                                         std::string_view version);
// A component that installs one bundle into `installLocation` at `version`, with its PackageInfo
// bundle entry and its payload. The bundle identifier is `identifier` + ".bundle".
ComponentSpec pluginComponent(std::string identifier, std::string installLocation,
                              std::string bundleName, std::string version);

// A signed, notarized package of one VST3 plug-in, then rewritten in place as an attacker would
// after signing: its PackageInfo now says install-location "/" and its payload holds a launch
// daemon, "./Library/LaunchDaemons/com.evil.daemon.plist", each exactly as long as the bytes that
// were signed, so the table of contents and its signature still hold.
void writeRewrittenPackage(const std::filesystem::path& path);

} // namespace bramlet::test
