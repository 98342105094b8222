#include "tests/support/LooseBundleFixture.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/BundleSealer.hpp"
#include "tests/support/MachOBytes.hpp"

#include "Vessik/Hashing.hpp"
#include "Vessik/Uuid.hpp"
#include "Vessik/Versioning.hpp"

#include <stdexcept>
#include <unistd.h>

namespace bramlet::test {

namespace fs = std::filesystem;

namespace {

void chownTree(const fs::path& top, unsigned uid) {
    if (::lchown(top.c_str(), uid, uid) != 0) {
        throw std::runtime_error("cannot chown " + top.string());
    }
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        if (::lchown(entry.path().c_str(), uid, uid) != 0) {
            throw std::runtime_error("cannot chown " + entry.path().string());
        }
    }
}

} // namespace

fs::path writePluginBundle(const fs::path& bundle, std::string_view version, unsigned uid,
                           BundleSigning signing) {
    const std::string name = bundle.stem().string();
    BundleBuilder(bundle)
        .value("CFBundleIdentifier", "com.kettle." + name)
        .value("CFBundleShortVersionString", std::string(version))
        .executable(name, MachOBytes::thin(MachOBytes::cpuArm64))
        .build();
    if (signing.addContent) {
        signing.addContent(bundle);
    }
    if (signing.identity) {
        BundleSealer::sign(bundle, signing.identity);
        if (signing.notarized) {
            BundleSealer::staple(bundle);
        }
    }
    chownTree(bundle, uid);
    return bundle;
}

fs::path systemDestination(vessik::PlugInFormat format, std::string_view name) {
    return vessik::systemFolder(format) / std::string(name);
}

vessik::InstallPlan looseBundlePlan(const fs::path& source, vessik::PlugInFormat format,
                                    std::string_view version) {
    const fs::path destination = systemDestination(format, source.filename().string());
    std::error_code ec;
    const bool exists = fs::is_directory(destination, ec);

    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.sourceItemName = source.filename().string();
    plan.packagePath = source.string();
    plan.label = source.stem().string();
    plan.isDragInstall = true;
    plan.fingerprintHex = vessik::Hashing::contentHash(source);

    vessik::BundleTarget target;
    target.path = destination.string();
    target.format = format;
    target.targetVersion = std::string(version);
    target.componentID = "com.kettle." + source.stem().string();
    target.exists = exists;
    if (exists) {
        target.currentVersion = bundleVersion(destination);
    }
    target.selected = true;
    plan.bundles = {target};

    vessik::LooseBundleApproval approval;
    approval.resolvedFolder = vessik::Hashing::resolvedRealPath(destination.parent_path());
    approval.newFingerprint = vessik::Hashing::bundleFingerprint(source);
    approval.oldFingerprint = exists ? vessik::Hashing::bundleFingerprint(destination) : "";
    approval.identity.bundleID = target.componentID;
    approval.identity.teamID = TestCA::application().teamID;
    plan.approval = approval;
    return plan;
}

std::string bundleVersion(const fs::path& bundle) {
    return vessik::Versioning::infoPlistValue(bundle, "CFBundleShortVersionString").value_or("");
}

} // namespace bramlet::test
