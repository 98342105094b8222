// The records of the installed-plug-in audit: where a copy lives, which processors its code
// runs on, what its signature check found, one installed copy, one vendor directory entry and
// one audited plug-in. Records are aggregates; build them with designated initialisers.
#pragma once

#include "Vessik/base/Dates.hpp"
#include "Vessik/base/RecordEquality.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vessik {

enum class InstallScope { system, user };
enum class BinaryArchitecture { appleSilicon, universal, intelOnly, unknown };
// `signed` is a C++ keyword, so that case is `signedOnly`.
enum class SignatureStatus { unchecked, signedNotarized, signedOnly, unsignedOrInvalid };

inline constexpr std::array<BinaryArchitecture, 4> allBinaryArchitectures = {
    BinaryArchitecture::appleSilicon, BinaryArchitecture::universal, BinaryArchitecture::intelOnly,
    BinaryArchitecture::unknown};

// Display texts, which are also the JSON values: "/Library", "~/Library"; "Apple Silicon",
// "Universal", "Intel-only", "Unknown"; "Unchecked", "Signed & Notarized", "Signed",
// "Unsigned / Invalid". From-text conversions are exact and case-sensitive.
std::string_view textValue(InstallScope scope);
std::string_view textValue(BinaryArchitecture architecture);
std::string_view textValue(SignatureStatus status);
std::optional<InstallScope> installScopeFromText(std::string_view text);
std::optional<BinaryArchitecture> binaryArchitectureFromText(std::string_view text);
std::optional<SignatureStatus> signatureStatusFromText(std::string_view text);

// One installed copy of a plug-in; its identity is `path`.
struct AuditedBundleLocation {
    PlugInFormat format = PlugInFormat::au;
    InstallScope scope = InstallScope::system;
    std::string path;
    std::optional<std::string> version;
    BinaryArchitecture architecture = BinaryArchitecture::unknown;
    std::optional<Date> dateAdded;
    std::optional<Date> dateModified;
    std::int64_t sizeBytes = 0;

    const std::string& id() const { return path; }
    std::filesystem::path url() const { return path; }

    auto fields() const {
        return std::tie(format, scope, path, version, architecture, dateAdded, dateModified,
                        sizeBytes);
    }
    friend bool operator==(const AuditedBundleLocation& a, const AuditedBundleLocation& b) {
        return sameFields(a, b);
    }
};

// One entry of the vendor directory; its identity is `id`.
struct VendorInfo {
    std::string id;
    std::string name;
    std::vector<std::string> bundleIDPrefixes;
    std::string downloadsURL;
    std::optional<std::string> managerName;
    std::optional<std::string> managerBundleID;
    std::vector<std::string> managerAppPaths; // in order of preference

    // downloadsURL when it reads as a URL; none for an empty text or one with characters that
    // a URL cannot hold (spaces, controls, a "%" not followed by two hex digits, ...).
    std::optional<std::string> downloadsPage() const;

    auto fields() const {
        return std::tie(id, name, bundleIDPrefixes, downloadsURL, managerName, managerBundleID,
                        managerAppPaths);
    }
    friend bool operator==(const VendorInfo& a, const VendorInfo& b) { return sameFields(a, b); }
};

// One installed plug-in, grouped from its copies; its identity is `id`. Only `signatureStatus`
// and `signerName` change after it is made (the signature check replaces them).
struct AuditedPlugin {
    std::string id;
    std::string name;
    std::optional<std::string> bundleID;
    std::string vendorName;
    std::optional<std::string> version;
    std::vector<PlugInFormat> formats;
    BinaryArchitecture architecture = BinaryArchitecture::unknown;
    std::vector<AuditedBundleLocation> locations;
    std::optional<Date> dateAdded;
    std::optional<Date> dateModified;
    std::int64_t totalSizeBytes = 0;
    bool hasShadowingDuplicate = false;
    std::optional<std::string> duplicateWarning;
    SignatureStatus signatureStatus = SignatureStatus::unchecked;
    std::optional<std::string> signerName;
    std::optional<VendorInfo> vendor;

    // Sort keys of the auditor's table: a missing date sorts as the distant past, a missing
    // version as "".
    Date dateAddedSortKey() const { return dateAdded.value_or(Date::distantPast()); }
    Date dateModifiedSortKey() const { return dateModified.value_or(Date::distantPast()); }
    std::string versionSortKey() const { return version.value_or(std::string()); }
    std::string_view architectureSortKey() const { return textValue(architecture); }

    auto fields() const {
        return std::tie(id, name, bundleID, vendorName, version, formats, architecture, locations,
                        dateAdded, dateModified, totalSizeBytes, hasShadowingDuplicate,
                        duplicateWarning, signatureStatus, signerName, vendor);
    }
    friend bool operator==(const AuditedPlugin& a, const AuditedPlugin& b) {
        return sameFields(a, b);
    }
};

} // namespace vessik
