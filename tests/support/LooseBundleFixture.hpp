// Loose plug-in bundles for the runner's black-box tests: a bundle as a user drops it (in the
// home folder, owned by the test user, signed and notarized by the test CA), an installed copy
// as a vendor left it, and the plan the preview makes of a dropped bundle.
#pragma once

#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include "tests/support/TestCA.hpp"

#include <filesystem>
#include <functional>
#include <string_view>

namespace bramlet::test {

struct BundleSigning {
    const TestIdentity* identity = &TestCA::application(); // nullptr: no signature at all
    bool notarized = true;
    // Adds further content before the bundle is signed.
    std::function<void(const std::filesystem::path&)> addContent;
};

// A bundle with `version` and an executable, signed as asked, every item owned by `uid`.
std::filesystem::path writePluginBundle(const std::filesystem::path& bundle,
                                        std::string_view version, unsigned uid,
                                        BundleSigning signing = {});

// The format's system folder in the current Mac root plus the bundle name.
std::filesystem::path systemDestination(vessik::PlugInFormat format, std::string_view name);

// The plan the preview makes for dropping `source` (its own loose-bundle inspection, every
// format enabled): destination, existence, fingerprints of both sides, the real destination
// folder and the signer's Team ID.
vessik::InstallPlan looseBundlePlan(const std::filesystem::path& source);
// The same, for a test that states what the bundle is: throws unless the preview found exactly
// this format and version.
vessik::InstallPlan looseBundlePlan(const std::filesystem::path& source,
                                    vessik::PlugInFormat format, std::string_view version);

// The CFBundleShortVersionString of an installed bundle, empty when none can be read.
std::string bundleVersion(const std::filesystem::path& bundle);

} // namespace bramlet::test
