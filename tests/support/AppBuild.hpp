// The application as the build lays it out, for the tests that start it or its drivers across
// the real privilege boundary.
#pragma once

#include "Vessik/base/Versioning.hpp"

#include <filesystem>
#include <string>

namespace bramlet::test {

inline const std::filesystem::path appBundle =
    std::filesystem::path(BRAMLET_BUILD_DIR) / "Bramlet.app";
// The set-uid administrator prompt; the build makes it only as root.
inline const std::filesystem::path appOsascript =
    std::filesystem::path(BRAMLET_BUILD_DIR) / "standins/setuid/osascript-app";

// The short version an installed bundle's Info.plist gives, "" for none.
inline std::string versionOf(const std::filesystem::path& bundle) {
    return vessik::Versioning::infoPlistValue(bundle, "CFBundleShortVersionString").value_or("");
}

} // namespace bramlet::test
