// The records that carry one package or loose bundle from the scan to the runner. Records are
// aggregates: build them with designated initialisers in declaration order (an InstallPlan is
// made without `stagedPath`, which staging sets later).
#pragma once

#include "Vessik/base/RecordEquality.hpp"
#include "Vessik/base/Uuid.hpp"
#include "Vessik/model/Finding.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vessik {

// One plug-in bundle that a plan installs or checks.
struct BundleTarget {
    std::string path;
    PlugInFormat format = PlugInFormat::au;
    std::string targetVersion;
    std::string componentID;
    bool exists = false;
    std::optional<std::string> currentVersion;
    std::optional<bool> selected; // absent counts as selected
    std::string title;
    std::vector<std::string> otherVersions;

    // lower-cased path | targetVersion | componentID
    std::string id() const;
    std::filesystem::path url() const { return path; }
    std::string displayName() const;

    auto fields() const {
        return std::tie(path, format, targetVersion, componentID, exists, currentVersion, selected,
                        title, otherVersions);
    }
    friend bool operator==(const BundleTarget& a, const BundleTarget& b) {
        return sameFields(a, b);
    }
};

// The code identity of a bundle as the signature checks established it.
struct BundleIdentity {
    std::optional<std::string> bundleID;
    std::optional<std::string> teamID;
    std::string problem; // empty when there is none

    auto fields() const { return std::tie(bundleID, teamID, problem); }
    friend bool operator==(const BundleIdentity& a, const BundleIdentity& b) {
        return sameFields(a, b);
    }
};

// What the user approved for a loose bundle; the runner re-checks each fact before copying.
struct LooseBundleApproval {
    std::string resolvedFolder;
    std::string newFingerprint;
    std::string oldFingerprint; // empty when nothing is installed at the destination
    BundleIdentity identity;
    std::optional<BundleIdentity> previousIdentity;

    auto fields() const {
        return std::tie(resolvedFolder, newFingerprint, oldFingerprint, identity, previousIdentity);
    }
    friend bool operator==(const LooseBundleApproval& a, const LooseBundleApproval& b) {
        return sameFields(a, b);
    }
};

// One installer choice and the state wanted for it.
struct ChoiceSetting {
    std::string id;
    bool selected = false;

    auto fields() const { return std::tie(id, selected); }
    friend bool operator==(const ChoiceSetting& a, const ChoiceSetting& b) {
        return sameFields(a, b);
    }
};

// Everything needed to install one package or one loose bundle.
struct InstallPlan {
    Uuid id;
    std::string sourceItemName;
    std::string packagePath;
    std::optional<std::string> stagedPath;
    std::string label;
    std::string signer;
    std::vector<BundleTarget> bundles;
    std::vector<std::string> choiceIDs;
    std::vector<ChoiceSetting> choiceSettings;
    std::string fingerprintHex;
    std::optional<std::string> choiceChangesPlistPath;
    bool requiresRestart = false;
    std::int64_t estimatedSizeBytes = 0;
    bool isDragInstall = false;
    std::optional<LooseBundleApproval> approval;
    std::vector<Finding> findings;
    std::vector<std::string> notes;

    std::filesystem::path packageURL() const { return packagePath; }

    auto fields() const {
        return std::tie(id, sourceItemName, packagePath, stagedPath, label, signer, bundles,
                        choiceIDs, choiceSettings, fingerprintHex, choiceChangesPlistPath,
                        requiresRestart, estimatedSizeBytes, isDragInstall, approval, findings,
                        notes);
    }
    friend bool operator==(const InstallPlan& a, const InstallPlan& b) { return sameFields(a, b); }
};

// An input that the scan failed to plan, shown in place of a plan.
struct FlaggedItem {
    std::string name;
    std::string reason;
    bool isDowngrade = false;

    const std::string& id() const { return name; }
    auto fields() const { return std::tie(name, reason, isDowngrade); }
    friend bool operator==(const FlaggedItem& a, const FlaggedItem& b) { return sameFields(a, b); }
};

// An input set aside because its name looks like an uninstaller.
struct SkippedUninstaller {
    std::string label;
    std::string allowName;

    const std::string& id() const { return label; }
    auto fields() const { return std::tie(label, allowName); }
    friend bool operator==(const SkippedUninstaller& a, const SkippedUninstaller& b) {
        return sameFields(a, b);
    }
};

} // namespace vessik

// Choice settings live in sets: the hash follows canonical text equality of `id`.
template <> struct std::hash<vessik::ChoiceSetting> {
    std::size_t operator()(const vessik::ChoiceSetting& setting) const noexcept;
};
