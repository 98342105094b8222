/*
 * Converts audit records to nlohmann::json values and back. Each writer fills the required keys
 * first and then adds the optionals that hold a value; each reader first insists on an object and
 * then builds the record in one expression, so a throw leaves no half-filled record behind. The
 * plug-in pair nests the location and vendor pairs. Key strings are repeated in writer and reader
 * and must change together: a required key renamed on one side makes reading throw, while an
 * optional one is silently read as absent.
 */
#include "Vessik/audit/AuditJson.hpp"

#include "Vessik/protocol/JsonFields.hpp"

namespace vessik::AuditJson {

using namespace JsonFields;
using Json = nlohmann::json;

namespace {

// Has the shape putOptional needs to convert a date that is present. The number goes out
// unrounded: noon on 2 January 2001 UTC is 129600.
Json dateJson(Date date) {
    return date.secondsSinceReference;
}

// Takes the same (value, key) pair as the other field readers, so it can be handed to field or
// optional by name.
Date date(const Json& value, std::string_view key) {
    return Date{number(value, key)};
}

Json formatJson(PlugInFormat format) {
    return std::string(textValue(format));
}

// Accepts the texts that textValue writes for a scope, so changing a display text also changes
// which stored files can be read.
InstallScope scope(const Json& value, std::string_view key) {
    return enumeration(value, key, installScopeFromText);
}

BinaryArchitecture architecture(const Json& value, std::string_view key) {
    return enumeration(value, key, binaryArchitectureFromText);
}

SignatureStatus signatureStatus(const Json& value, std::string_view key) {
    return enumeration(value, key, signatureStatusFromText);
}

} // namespace

Json toJson(const AuditedBundleLocation& location) {
    // nlohmann makes an object of this list because every entry is a pair that starts with a
    // string; one entry of another shape would turn the whole into an array.
    Json json = {{"format", formatJson(location.format)},
                 {"scope", std::string(textValue(location.scope))},
                 {"path", location.path},
                 {"architecture", std::string(textValue(location.architecture))},
                 {"sizeBytes", location.sizeBytes}};
    putOptional(json, "version", location.version);
    putOptional(json, "dateAdded", location.dateAdded, dateJson);
    putOptional(json, "dateModified", location.dateModified, dateJson);
    return json;
}

AuditedBundleLocation auditedBundleLocationFromJson(const Json& value) {
    const Json& o = object(value, "plug-in location");
    // Braced initializers run in the order written, so with several bad keys the first one listed
    // here is the one that throws.
    return AuditedBundleLocation{
        .format = field(o, "format", plugInFormat),
        .scope = field(o, "scope", scope),
        .path = field(o, "path", text),
        .version = optional(o, "version", text),
        .architecture = field(o, "architecture", architecture),
        .dateAdded = optional(o, "dateAdded", date),
        .dateModified = optional(o, "dateModified", date),
        .sizeBytes = field(o, "sizeBytes", integer),
    };
}

Json toJson(const VendorInfo& vendor) {
    // The two lists are written even when empty, as [], because the reader requires their keys.
    Json json = {{"id", vendor.id},
                 {"name", vendor.name},
                 {"bundleIDPrefixes", vendor.bundleIDPrefixes},
                 {"downloadsURL", vendor.downloadsURL},
                 {"managerAppPaths", vendor.managerAppPaths}};
    putOptional(json, "managerName", vendor.managerName);
    putOptional(json, "managerBundleID", vendor.managerBundleID);
    return json;
}

VendorInfo vendorInfoFromJson(const Json& value) {
    const Json& o = object(value, "vendor entry");
    return VendorInfo{
        .id = field(o, "id", text),
        .name = field(o, "name", text),
        .bundleIDPrefixes = field(o, "bundleIDPrefixes", listOf(text)),
        .downloadsURL = field(o, "downloadsURL", text),
        .managerName = optional(o, "managerName", text),
        .managerBundleID = optional(o, "managerBundleID", text),
        .managerAppPaths = field(o, "managerAppPaths", listOf(text)),
    };
}

Json toJson(const AuditedPlugin& plugin) {
    Json json = {{"id", plugin.id},
                 {"name", plugin.name},
                 {"vendorName", plugin.vendorName},
                 {"formats", arrayOf(plugin.formats, formatJson)},
                 {"architecture", std::string(textValue(plugin.architecture))},
                 {"locations",
                  arrayOf(plugin.locations,
                          [](const AuditedBundleLocation& location) { return toJson(location); })},
                 {"totalSizeBytes", plugin.totalSizeBytes},
                 {"hasShadowingDuplicate", plugin.hasShadowingDuplicate},
                 {"signatureStatus", std::string(textValue(plugin.signatureStatus))}};
    putOptional(json, "bundleID", plugin.bundleID);
    putOptional(json, "version", plugin.version);
    putOptional(json, "dateAdded", plugin.dateAdded, dateJson);
    putOptional(json, "dateModified", plugin.dateModified, dateJson);
    putOptional(json, "duplicateWarning", plugin.duplicateWarning);
    putOptional(json, "signerName", plugin.signerName);
    // The lambda picks the VendorInfo overload, since an overloaded toJson cannot be passed by its
    // bare name to a deduced parameter.
    putOptional(json, "vendor", plugin.vendor,
                [](const VendorInfo& vendor) { return toJson(vendor); });
    return json;
}

AuditedPlugin auditedPluginFromJson(const Json& value) {
    const Json& o = object(value, "audited plug-in");
    // Totals and flags are taken as stored, not worked out again from the locations: two locations
    // of 4096 bytes beside a totalSizeBytes of 10000 give 10000. A vendor may be absent, but one
    // that is present and malformed fails the whole plug-in.
    return AuditedPlugin{
        .id = field(o, "id", text),
        .name = field(o, "name", text),
        .bundleID = optional(o, "bundleID", text),
        .vendorName = field(o, "vendorName", text),
        .version = optional(o, "version", text),
        .formats = field(o, "formats", listOf(plugInFormat)),
        .architecture = field(o, "architecture", architecture),
        .locations = field(o, "locations", listOf(auditedBundleLocationFromJson)),
        .dateAdded = optional(o, "dateAdded", date),
        .dateModified = optional(o, "dateModified", date),
        .totalSizeBytes = field(o, "totalSizeBytes", integer),
        .hasShadowingDuplicate = field(o, "hasShadowingDuplicate", boolean),
        .duplicateWarning = optional(o, "duplicateWarning", text),
        .signatureStatus = field(o, "signatureStatus", signatureStatus),
        .signerName = optional(o, "signerName", text),
        .vendor = optional(o, "vendor", vendorInfoFromJson),
    };
}

} // namespace vessik::AuditJson
