/*
 * Puts plug-in bundles on disk and has the application's own inspector plan their installation, so
 * that tests work with real plans. The bundle is built, extended, signed, stapled and handed to
 * its owner in that order; the plan gets its source fields here and the rest from the inspection.
 */
#include "tests/support/LooseBundleFixture.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Uuid.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/inspection/LooseBundleInspector.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/BundleSealer.hpp"
#include "tests/support/MachOBytes.hpp"
#include "tests/support/StandinTesting.hpp"

#include <set>
#include <stdexcept>
#include <unistd.h>

namespace bramlet::test {

namespace fs = std::filesystem;

fs::path writePluginBundle(const fs::path& bundle, std::string_view version, unsigned uid,
                           BundleSigning signing) {
    // The file name without its extension serves as both executable name and identifier suffix:
    // "Synth.vst3" gives "Synth" and "com.kettle.Synth".
    const std::string name = bundle.stem().string();
    BundleBuilder(bundle)
        .value("CFBundleIdentifier", "com.kettle." + name)
        .value("CFBundleShortVersionString", std::string(version))
        .executable(name, MachOBytes::thin(MachOBytes::cpuArm64))
        .build();
    if (signing.addContent) {
        signing.addContent(bundle);
    }
    // Signing follows addContent so that the signature covers the added files. Without an
    // identity, notarized has no effect.
    if (signing.identity) {
        BundleSealer::sign(bundle, signing.identity);
        if (signing.notarized) {
            BundleSealer::staple(bundle);
        }
    }
    // Last, so that files created by signing and stapling change owner as well.
    chownTree(bundle, uid);
    return bundle;
}

fs::path systemDestination(vessik::PlugInFormat format, std::string_view name) {
    return vessik::systemFolder(format) / std::string(name);
}

vessik::InstallPlan looseBundlePlan(const fs::path& source) {
    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.sourceItemName = source.filename().string();
    plan.packagePath = source.string();
    plan.label = source.stem().string();
    // Taken now, so later changes to the source no longer match the plan's fingerprint.
    plan.fingerprintHex = vessik::Hashing::contentHash(source);
    const std::set<vessik::PlugInFormat> every(vessik::allPlugInFormats.begin(),
                                               vessik::allPlugInFormats.end());
    vessik::PackageInspector::inspectLooseBundle(plan, every, [](const std::string&) {});
    return plan;
}

vessik::InstallPlan looseBundlePlan(const fs::path& source, vessik::PlugInFormat format,
                                    std::string_view version) {
    vessik::InstallPlan plan = looseBundlePlan(source);
    // The size is checked first because front() on an empty list is undefined.
    if (plan.bundles.size() != 1 || plan.bundles.front().format != format ||
        plan.bundles.front().targetVersion != version) {
        throw std::runtime_error("the preview planned " + source.string() + " otherwise");
    }
    return plan;
}

std::string bundleVersion(const fs::path& bundle) {
    return vessik::Versioning::infoPlistValue(bundle, "CFBundleShortVersionString").value_or("");
}

} // namespace bramlet::test
