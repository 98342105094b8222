// The steps of the installed-plug-in scan, apart so that each rule can be tested on its own:
// the folder walk, the reading of one bundle, and the grouping of the bundles into plug-ins.
#pragma once

#include "Vessik/audit/PluginAuditor.hpp"
#include "Vessik/base/PageAllocator.hpp"
#include "Vessik/model/AuditModels.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::PluginAuditor {

// One bundle found on disk, before grouping; its version is the location's.
struct RawBundle {
    std::string name; // folder name without its extension
    std::optional<std::string> bundleID;
    AuditedBundleLocation location;
};

// A bundle folder that the walk found, before it is read.
struct FoundBundle {
    std::string path;
    PlugInFormat format = PlugInFormat::au;
    InstallScope scope = InstallScope::system;
};

// Appends the bundles of `format` directly in `folder` or in plain folders at most two levels
// below it, in byte order of the entry names at each level. Links and hidden entries are never
// followed, bundles are never entered, and nothing is reported.
void scanFolder(const std::filesystem::path& folder, PlugInFormat format, InstallScope scope,
                int depth, std::vector<FoundBundle>& out);

// The read bundles in the order found, in blocks of `bundlesPerBlock` (the last may hold fewer):
// the grouping gives each block back as soon as its locations have moved into their plug-ins,
// so a large scan never holds a bundle twice.
using BundleBlock = std::vector<RawBundle, PageAllocator<RawBundle>>;
using BundleBlocks = std::vector<BundleBlock>;
inline constexpr std::size_t bundlesPerBlock = 4096;

// Reads every found bundle, in the order found. Reading is almost all waiting on the file
// system, so large lists are read by several owned threads at once; the result does not depend
// on how many. Each found path moves into its bundle's location, so a large scan holds it once.
BundleBlocks readBundles(std::vector<FoundBundle> found);

RawBundle readBundle(FoundBundle found);

struct SizeAndDates {
    std::optional<Date> dateAdded;
    std::optional<Date> dateModified;
    std::int64_t sizeBytes = 0;
};

// Bytes allocated to the regular files anywhere below the bundle (hidden ones included, links
// not followed); the bundle's creation date; the latest modification date of the bundle and of
// every item below it.
SizeAndDates bundleSizeAndDates(const std::filesystem::path& bundle);

// "com.vendor" of "com.Vendor.Synth.AU", the whole lower-cased identifier when it has fewer than
// two pieces, "" for none.
std::string groupingKeyPrefix(std::optional<std::string_view> bundleID);
std::string groupingKey(const RawBundle& bundle);

// The second piece of the identifier, capitalised; the identifier itself when it has fewer than
// two pieces; "Unknown" for none.
std::string vendorNameFromBundleID(std::optional<std::string_view> bundleID);

// Formats by display text (AAX, AU, CLAP, VST2, VST3), then system before user, then path
// ignoring case.
bool locationOrder(const AuditedBundleLocation& lhs, const AuditedBundleLocation& rhs);

// Any Intel-only copy makes the plug-in Intel-only, also beside an Apple Silicon copy: the summary
// flags whatever will not run natively on every Mac. Otherwise Universal, then Apple Silicon,
// then Unknown.
BinaryArchitecture architectureSummary(const std::vector<AuditedBundleLocation>& locations);

// The newest of the locations' versions, in location order; the earlier of equal ones, and a
// first version that is not numeric stays.
std::optional<std::string> versionChoice(const std::vector<AuditedBundleLocation>& ordered);

// "2 AU copies; VST3 in both /Library and ~/Library"; none without duplicates.
std::optional<std::string> duplicateWarning(const std::vector<AuditedBundleLocation>& locations,
                                            const std::vector<PlugInFormat>& formats);

// One plug-in per grouping key, sorted by name ignoring case (plug-ins of equal names in key
// order). Takes the bundles, whose locations move into the plug-ins.
std::vector<AuditedPlugin> groupBundles(BundleBlocks blocks, const VendorDirectory& vendors);
std::vector<AuditedPlugin> groupBundles(std::vector<RawBundle> bundles,
                                        const VendorDirectory& vendors);

} // namespace vessik::PluginAuditor
