#include "Vessik/audit/VendorDirectory.hpp"
#include "Vessik/audit/internal/AuditSteps.hpp"
#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Versioning.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace vessik::PluginAuditor {

namespace {

// The pieces between dots, empty ones dropped.
std::vector<std::string_view> dottedPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    return pieces;
}

template <typename Get>
std::optional<Date> latest(const std::vector<AuditedBundleLocation>& locations, Get get) {
    std::optional<Date> result;
    for (const AuditedBundleLocation& location : locations) {
        const std::optional<Date>& date = get(location);
        if (date && (!result || *result < *date)) {
            result = date;
        }
    }
    return result;
}

// Takes the group's locations: each raw bundle gives its copy's record up rather than copying it,
// so a large scan holds every path once.
AuditedPlugin buildPlugin(const std::string& key, const std::vector<RawBundle*>& group,
                          const VendorDirectory& vendors) {
    const auto withID = std::find_if(group.begin(), group.end(),
                                     [](const RawBundle* bundle) { return bundle->bundleID; });
    const RawBundle& representative = withID != group.end() ? **withID : *group.front();

    AuditedPlugin plugin;
    plugin.id = key;
    plugin.name = representative.name;
    plugin.bundleID = representative.bundleID;
    plugin.vendor = vendors.vendorForBundleID(representative.bundleID);
    plugin.vendorName =
        plugin.vendor ? plugin.vendor->name : vendorNameFromBundleID(representative.bundleID);
    plugin.locations.reserve(group.size());
    for (RawBundle* bundle : group) {
        plugin.locations.push_back(std::move(bundle->location));
    }
    // Stable, so copies that compare equal keep the walk's (byte) order.
    std::stable_sort(plugin.locations.begin(), plugin.locations.end(), locationOrder);
    for (const PlugInFormat format : allPlugInFormats) {
        if (std::any_of(plugin.locations.begin(), plugin.locations.end(),
                        [&](const AuditedBundleLocation& l) { return l.format == format; })) {
            plugin.formats.push_back(format);
        }
    }
    plugin.architecture = architectureSummary(plugin.locations);
    plugin.duplicateWarning = duplicateWarning(plugin.locations, plugin.formats);
    plugin.hasShadowingDuplicate = plugin.duplicateWarning.has_value();
    plugin.version = versionChoice(plugin.locations);
    plugin.dateAdded = latest(
        plugin.locations, [](const auto& l) -> const auto& { return l.dateAdded; });
    plugin.dateModified = latest(
        plugin.locations, [](const auto& l) -> const auto& { return l.dateModified; });
    for (const AuditedBundleLocation& location : plugin.locations) {
        plugin.totalSizeBytes = saturatingAdd(plugin.totalSizeBytes, location.sizeBytes);
    }
    plugin.signatureStatus = SignatureStatus::unchecked;
    return plugin;
}

} // namespace

std::string groupingKeyPrefix(std::optional<std::string_view> bundleID) {
    if (!bundleID || bundleID->empty()) {
        return std::string();
    }
    const std::string lower = Text::lowercased(*bundleID);
    const std::vector<std::string_view> pieces = dottedPieces(lower);
    if (pieces.size() < 2) {
        return lower;
    }
    return std::string(pieces[0]) + "." + std::string(pieces[1]);
}

std::string groupingKey(const RawBundle& bundle) {
    return groupingKeyPrefix(bundle.bundleID) + "|" + Text::lowercased(bundle.name);
}

std::string vendorNameFromBundleID(std::optional<std::string_view> bundleID) {
    if (!bundleID || bundleID->empty()) {
        return "Unknown";
    }
    const std::vector<std::string_view> pieces = dottedPieces(*bundleID);
    if (pieces.size() < 2) {
        return std::string(*bundleID);
    }
    return Text::capitalized(pieces[1]);
}

bool locationOrder(const AuditedBundleLocation& lhs, const AuditedBundleLocation& rhs) {
    if (lhs.format != rhs.format) {
        return textValue(lhs.format) < textValue(rhs.format);
    }
    if (lhs.scope != rhs.scope) {
        return lhs.scope == InstallScope::system;
    }
    return Text::compareCaseInsensitive(lhs.path, rhs.path) < 0;
}

BinaryArchitecture architectureSummary(const std::vector<AuditedBundleLocation>& locations) {
    const auto any = [&](BinaryArchitecture architecture) {
        return std::any_of(locations.begin(), locations.end(), [&](const AuditedBundleLocation& l) {
            return l.architecture == architecture;
        });
    };
    if (any(BinaryArchitecture::intelOnly)) {
        return BinaryArchitecture::intelOnly;
    }
    if (any(BinaryArchitecture::universal)) {
        return BinaryArchitecture::universal;
    }
    if (any(BinaryArchitecture::appleSilicon)) {
        return BinaryArchitecture::appleSilicon;
    }
    return BinaryArchitecture::unknown;
}

std::optional<std::string> versionChoice(const std::vector<AuditedBundleLocation>& ordered) {
    std::optional<std::string> candidate;
    std::vector<std::int64_t> candidateNumbers;
    for (const AuditedBundleLocation& location : ordered) {
        if (!location.version) {
            continue;
        }
        std::vector<std::int64_t> numbers = Versioning::components(*location.version);
        if (!candidate) {
            candidate = location.version;
            candidateNumbers = std::move(numbers);
            continue;
        }
        if (!candidateNumbers.empty() && !numbers.empty() &&
            Versioning::compare(numbers, candidateNumbers) > 0) {
            candidate = location.version;
            candidateNumbers = std::move(numbers);
        }
    }
    return candidate;
}

std::optional<std::string> duplicateWarning(const std::vector<AuditedBundleLocation>& locations,
                                            const std::vector<PlugInFormat>& formats) {
    std::string joined;
    for (const PlugInFormat format : formats) {
        std::size_t count = 0;
        bool system = false;
        bool user = false;
        for (const AuditedBundleLocation& location : locations) {
            if (location.format == format) {
                ++count;
                (location.scope == InstallScope::system ? system : user) = true;
            }
        }
        if (count < 2) {
            continue;
        }
        if (!joined.empty()) {
            joined += "; ";
        }
        const std::string name(textValue(format));
        joined += system && user ? name + " in both /Library and ~/Library"
                                 : std::to_string(count) + " " + name + " copies";
    }
    if (joined.empty()) {
        return std::nullopt;
    }
    return joined;
}

std::vector<AuditedPlugin> groupBundles(std::vector<RawBundle> bundles,
                                        const VendorDirectory& vendors) {
    std::map<std::string, std::vector<RawBundle*>> groups;
    for (RawBundle& bundle : bundles) {
        groups[groupingKey(bundle)].push_back(&bundle);
    }
    std::vector<AuditedPlugin> plugins;
    plugins.reserve(groups.size());
    for (const auto& [key, group] : groups) {
        plugins.push_back(buildPlugin(key, group, vendors));
    }
    // Stable over the map's key order, so names that compare equal still come out the same way
    // on every scan.
    std::stable_sort(plugins.begin(), plugins.end(),
                     [](const AuditedPlugin& a, const AuditedPlugin& b) {
                         return Text::compareCaseInsensitive(a.name, b.name) < 0;
                     });
    return plugins;
}

} // namespace vessik::PluginAuditor
