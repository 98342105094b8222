// A whole simulated Mac as a user has it, for tests that run the batch from end to end: plug-ins
// installed in the system and user folders at known versions, and a folder of installers as
// vendors ship them (signed and notarized by the test CA):
//
//   Kettle Synth 1.2.pkg          updates Synth 1.0 (installed in all five formats): choices
//                                 "Audio Units", "VST3", "CLAP", and VST2 under "Extras", a
//                                 title that names no format, off by default
//   Kettle Echo.zip               → Kettle Echo 2.1.pkg: a new VST3 plug-in
//   Kettle Bass.dmg               → volume "Kettle Bass" with Kettle Bass.pkg (new AU) and the
//                                   loose bundle Kettle Bass Lite.vst3 (new drag install)
//   Uninstall Kettle Synth.pkg    an uninstaller, set aside unless allowed
//   Kettle Drums 2.0.pkg          offers Drums.vst3 2.0 while 3.0 is installed: a downgrade
//   Kettle Keys A.pkg / B.pkg     both install Kettle Keys.vst3: a conflict pair
//
// Installed in the user's folders: Kettle Echo.component 2.0.
#pragma once

#include "tests/support/MacRoot.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace bramlet::test {

namespace SampleMac {

inline constexpr std::string_view synthPackage = "Kettle Synth 1.2.pkg";
inline constexpr std::string_view echoZip = "Kettle Echo.zip";
inline constexpr std::string_view echoPackage = "Kettle Echo 2.1.pkg";
inline constexpr std::string_view bassImage = "Kettle Bass.dmg";
inline constexpr std::string_view bassVolume = "Kettle Bass";
inline constexpr std::string_view bassPackage = "Kettle Bass.pkg";
inline constexpr std::string_view bassLiteBundle = "Kettle Bass Lite.vst3";
inline constexpr std::string_view uninstaller = "Uninstall Kettle Synth.pkg";
inline constexpr std::string_view drumsPackage = "Kettle Drums 2.0.pkg";
inline constexpr std::string_view keysPackageA = "Kettle Keys A.pkg";
inline constexpr std::string_view keysPackageB = "Kettle Keys B.pkg";

// The installer choice IDs of the Synth package, one per format.
inline constexpr std::string_view synthChoiceAU = "synth.au";
inline constexpr std::string_view synthChoiceVST3 = "synth.vst3";
inline constexpr std::string_view synthChoiceVST2 = "synth.vst2";
inline constexpr std::string_view synthChoiceCLAP = "synth.clap";

// Lays out the installed plug-ins and the installers in `mac`; returns the installers folder
// ("<home>/Downloads/Installers").
std::filesystem::path build(const MacRoot& mac);

// A plug-in bundle with Info.plist and executable, sealed by Kettle Audio's Developer ID and
// notarized, as the installed copies and the loose bundle are.
std::filesystem::path signedBundle(const std::filesystem::path& path, std::string_view identifier,
                                   std::string_view version);

} // namespace SampleMac
} // namespace bramlet::test
