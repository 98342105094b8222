/*
 * Checks the value types of the audit and their JSON form: exact enumeration texts, identity and
 * equality, sort keys, the check on a vendor's downloads address, and encoding and decoding. The
 * tests start from sample records, a bare plug-in with no optional field set and a full one built
 * on top of it, and change one thing at a time. Records are encoded, decoded again and compared
 * with the original, so equality must cover a field before the round trip can vouch for it. Input
 * that cannot be decoded has to end in a PluginProblem.
 */
#include "Vessik/audit/AuditJson.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace vessik;
using Json = nlohmann::json;

// The fractions .25 and .5 have exact binary forms, so the dates can be compared for equality
// after a trip through JSON.
AuditedBundleLocation sampleLocation() {
    return AuditedBundleLocation{.format = PlugInFormat::vst3,
                                 .scope = InstallScope::user,
                                 .path = "/Users/me/Library/Audio/Plug-Ins/VST3/Synth.vst3",
                                 .version = "2.1",
                                 .architecture = BinaryArchitecture::universal,
                                 .dateAdded = Date{762529805.25},
                                 .dateModified = Date{762529900.5},
                                 .sizeBytes = 4096};
}

// Fills the optional manager fields too, so the round trip in VendorEntries covers them.
VendorInfo sampleVendor() {
    return VendorInfo{.id = "nimbus",
                      .name = "Nimbus Audio",
                      .bundleIDPrefixes = {"com.nimbus."},
                      .downloadsURL = "https://nimbus.example/downloads?os=mac",
                      .managerName = "Nimbus Hub",
                      .managerBundleID = "com.nimbus.hub",
                      .managerAppPaths = {"/Applications/Nimbus Hub.app"}};
}

// Sets the nine fields that are written to JSON even for a bare plug-in and leaves the optional
// ones absent. The count checked in the JSON test depends on this.
AuditedPlugin barePlugin() {
    return AuditedPlugin{.id = "synth",
                         .name = "Synth",
                         .vendorName = "Unknown",
                         .formats = {PlugInFormat::vst3},
                         .architecture = BinaryArchitecture::unknown,
                         .locations = {},
                         .totalSizeBytes = 0,
                         .hasShadowingDuplicate = false,
                         .signatureStatus = SignatureStatus::unchecked};
}

// Adds the seven optional fields to the bare record, which makes the 16 keys the JSON test counts.
// The total size stays 0 beside a location of 4096 bytes, as nothing in the record is derived from
// the locations.
AuditedPlugin fullPlugin() {
    AuditedPlugin plugin = barePlugin();
    plugin.bundleID = "com.nimbus.synth";
    plugin.version = "2.1";
    // Not in the order of their texts, so the JSON test can tell that a list keeps its own order.
    plugin.formats = {PlugInFormat::vst3, PlugInFormat::au};
    plugin.locations = {sampleLocation()};
    plugin.dateAdded = Date{1.5};
    // A negative value, to take a date before the reference point through JSON as well.
    plugin.dateModified = Date{-2.0};
    plugin.duplicateWarning = "Two copies.";
    plugin.signatureStatus = SignatureStatus::signedNotarized;
    plugin.signerName = "Developer ID Application: Nimbus Audio";
    plugin.vendor = sampleVendor();
    return plugin;
}

TEST(AuditModels, EnumerationTextsAreExact) {
    EXPECT_EQ(textValue(InstallScope::system), "/Library");
    EXPECT_EQ(installScopeFromText("~/Library"), InstallScope::user);
    EXPECT_EQ(signatureStatusFromText("Signed & Notarized"), SignatureStatus::signedNotarized);
    EXPECT_EQ(signatureStatusFromText("Unsigned / Invalid"), SignatureStatus::unsignedOrInvalid);
    EXPECT_EQ(signatureStatusFromText("Signed"), SignatureStatus::signedOnly);
    // The lookup minds case, and a text that matches nothing gives no value.
    EXPECT_FALSE(signatureStatusFromText("signed & notarized"));
    EXPECT_FALSE(signatureStatusFromText("unsigned / invalid"));
    // Listed in the order of allBinaryArchitectures, which also sets the length of the loop. A new
    // architecture needs its text added here at the same position.
    const char* architectures[] = {"Apple Silicon", "Universal", "Intel-only", "Unknown"};
    for (std::size_t i = 0; i < allBinaryArchitectures.size(); ++i) {
        EXPECT_EQ(textValue(allBinaryArchitectures[i]), architectures[i]);
        EXPECT_EQ(binaryArchitectureFromText(architectures[i]), allBinaryArchitectures[i]);
    }
    EXPECT_FALSE(binaryArchitectureFromText("intel-only"));
}

TEST(AuditModels, IdentitiesSortKeysAndEquality) {
    AuditedBundleLocation a = sampleLocation();
    AuditedBundleLocation b = a;
    b.sizeBytes += 1;
    EXPECT_NE(a, b);
    // The id leaves the size out, so two records of one copy keep the same identity while
    // comparing as different.
    EXPECT_EQ(a.id(), b.id());

    AuditedPlugin plugin = barePlugin();
    // Absent values get keys that sort before real ones: an empty text for the version, and for
    // the dates a point more than 300 years before 1970.
    EXPECT_EQ(plugin.versionSortKey(), "");
    EXPECT_LT(plugin.dateAddedSortKey(), Date::fromUnixSeconds(-1e10));
    EXPECT_LT(plugin.dateModifiedSortKey(), Date{-1e9});
    EXPECT_EQ(plugin.architectureSortKey(), "Unknown");
    const AuditedPlugin before = plugin;
    plugin.signatureStatus = SignatureStatus::signedOnly;
    EXPECT_EQ(plugin.id, before.id);
    EXPECT_NE(plugin, before);

    AuditedPlugin composed = fullPlugin();
    AuditedPlugin decomposed = fullPlugin();
    // The same word in two encodings, one with the accented letter as a single code point, the
    // other with a plain "e" followed by a combining accent. Equality of names must treat them as
    // one.
    composed.name = "Caf\xC3\xA9";
    decomposed.name = "Cafe\xCC\x81";
    EXPECT_EQ(composed, decomposed);
    decomposed.locations[0].dateAdded = Date{762529805.5}; // dates compare exactly
    EXPECT_NE(composed, decomposed);
}

TEST(AuditModels, DownloadsPageIsAbsentForTextsThatAreNoUrl) {
    VendorInfo vendor = sampleVendor();
    EXPECT_EQ(vendor.downloadsPage(), "https://nimbus.example/downloads?os=mac");
    // In turn: an empty text, a bare space, a percent sign followed by letters that are not hex
    // digits, a percent escape cut short, a line break, and a letter outside ASCII. The complete
    // escape "%41" below is accepted.
    for (const char* text : {"", "https://nimbus.example/a b", "https://x/%zz", "https://x/%4",
                             "https://x/\n", "https://x/\xC3\xA9"}) {
        vendor.downloadsURL = text;
        EXPECT_FALSE(vendor.downloadsPage()) << text;
    }
    vendor.downloadsURL = "https://x/%41";
    EXPECT_TRUE(vendor.downloadsPage());
}

TEST(AuditModels, JsonLeavesAbsentFieldsOutAndRoundTrips) {
    const Json bare = AuditJson::toJson(barePlugin());
    // Absent fields are left out altogether, not written as null, so the count is that of the
    // fields set in barePlugin().
    EXPECT_EQ(bare.size(), 9u);
    EXPECT_EQ(AuditJson::auditedPluginFromJson(bare), barePlugin());

    const Json full = AuditJson::toJson(fullPlugin());
    EXPECT_EQ(full.size(), 16u);
    EXPECT_EQ(full.at("dateAdded"), 1.5);
    EXPECT_EQ(full.at("formats"), Json({"VST3", "AU"}));
    EXPECT_EQ(full.at("signatureStatus"), "Signed & Notarized");
    EXPECT_EQ(full.at("locations")[0].at("scope"), "~/Library");
    EXPECT_EQ(AuditJson::auditedPluginFromJson(full), fullPlugin());

    // Keys of the inventory export come sorted.
    std::string keys;
    // The default object type of nlohmann::json is an ordered map, so items() yields the keys
    // sorted by their bytes, whatever order they were inserted in.
    for (const auto& [key, value] : full.items()) {
        keys += key + ",";
    }
    EXPECT_EQ(keys,
              "architecture,bundleID,dateAdded,dateModified,duplicateWarning,formats,"
              "hasShadowingDuplicate,id,locations,name,signatureStatus,signerName,totalSizeBytes,"
              "vendor,vendorName,version,");
}

TEST(AuditModels, VendorEntries) {
    // An optional field may be left out, like managerName, or be null, like managerBundleID; both
    // read as absent. The list of app paths may be empty but has to be there, as the erased key
    // below shows.
    const Json entry = {{"id", "nimbus"},
                        {"name", "Nimbus Audio"},
                        {"bundleIDPrefixes", {"com.nimbus."}},
                        {"downloadsURL", "https://nimbus.example"},
                        {"managerAppPaths", Json::array()},
                        {"managerBundleID", nullptr}};
    const VendorInfo vendor = AuditJson::vendorInfoFromJson(entry);
    EXPECT_FALSE(vendor.managerName);
    EXPECT_FALSE(vendor.managerBundleID);
    EXPECT_EQ(AuditJson::vendorInfoFromJson(AuditJson::toJson(sampleVendor())), sampleVendor());

    Json withoutPaths = entry;
    withoutPaths.erase("managerAppPaths");
    EXPECT_THROW(AuditJson::vendorInfoFromJson(withoutPaths), PluginProblem);
}

TEST(AuditModels, EachDecodingFailure) {
    // Each entry spoils one value of an otherwise valid record. Several are near misses: "signed"
    // and "/library" differ from valid texts in case alone, and 1.5 is a number but not a whole
    // one.
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> faults = {
        {"missing name", [](Json& j) { j.erase("name"); }},
        {"unknown status", [](Json& j) { j["signatureStatus"] = "signed"; }},
        {"unknown architecture", [](Json& j) { j["architecture"] = "arm64"; }},
        {"unknown format", [](Json& j) { j["formats"] = {"VST"}; }},
        {"unknown scope", [](Json& j) { j["locations"][0]["scope"] = "/library"; }},
        {"location size as float", [](Json& j) { j["locations"][0]["sizeBytes"] = 1.5; }},
        {"date as text", [](Json& j) { j["dateAdded"] = "2025-03-01T13:30:05Z"; }},
        {"flag as text", [](Json& j) { j["hasShadowingDuplicate"] = "false"; }},
        {"vendor without id", [](Json& j) { j["vendor"].erase("id"); }},
    };
    for (const auto& [name, fault] : faults) {
        // Encoded afresh for each fault, so that one cannot hide another. It has to be the full
        // plug-in, since some faults reach into the first location and the vendor.
        Json json = AuditJson::toJson(fullPlugin());
        fault(json);
        EXPECT_THROW(AuditJson::auditedPluginFromJson(json), PluginProblem) << name;
    }
}

} // namespace
