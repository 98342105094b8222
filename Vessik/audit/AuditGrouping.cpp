#include "Vessik/audit/VendorDirectory.hpp"
#include "Vessik/audit/internal/AuditSteps.hpp"
#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Versioning.hpp"

#include <algorithm>
#include <cstdint>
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

// The bundles of one grouping key: the representative's name and identifier (the first copy in
// walk order with an identifier, else the first copy), and every copy's record.
struct Group {
    std::string key;
    std::string name;
    std::optional<std::string> bundleID;
    std::vector<AuditedBundleLocation> locations;
};

AuditedPlugin buildPlugin(Group group, const VendorDirectory& vendors) {
    AuditedPlugin plugin;
    plugin.id = std::move(group.key);
    plugin.name = std::move(group.name);
    plugin.bundleID = std::move(group.bundleID);
    plugin.vendor = vendors.vendorForBundleID(plugin.bundleID);
    plugin.vendorName =
        plugin.vendor ? plugin.vendor->name : vendorNameFromBundleID(plugin.bundleID);
    plugin.locations = std::move(group.locations);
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

std::vector<AuditedPlugin> groupBundles(BundleBlocks blocks, const VendorDirectory& vendors) {
    // The blocks are read in walk order, and the copies of one plug-in lie far apart in it (each
    // format has its own folders). So the bundles are first put in the plug-ins' final order
    // where they lie, and then each plug-in takes its copies in one go while the blocks behind
    // them go back: nothing is held twice, and nothing is sorted once made.
    std::size_t total = 0;
    for (const BundleBlock& block : blocks) {
        total += block.size();
    }
    const auto at = [&](std::size_t index) -> RawBundle& {
        return blocks[index / bundlesPerBlock][index % bundlesPerBlock];
    };

    // Each bundle's group (numbered as first seen), each group's count and representative: the
    // first copy in walk order with an identifier, else the first copy.
    std::map<std::string, std::uint32_t> groupNumbers;
    std::vector<std::uint32_t, PageAllocator<std::uint32_t>> places(total);
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> representatives;
    for (std::size_t i = 0; i < total; ++i) {
        const auto [entry, added] =
            groupNumbers.try_emplace(groupingKey(at(i)), static_cast<std::uint32_t>(counts.size()));
        const std::uint32_t number = entry->second;
        if (added) {
            counts.push_back(0);
            representatives.push_back(static_cast<std::uint32_t>(i));
        } else if (!at(representatives[number]).bundleID && at(i).bundleID) {
            representatives[number] = static_cast<std::uint32_t>(i);
        }
        places[i] = number;
        ++counts[number];
    }
    // The plug-ins' order: by the representative's name ignoring case, stable over the key
    // order, so names that compare equal still come out the same way on every scan.
    std::vector<std::string> keys(counts.size());
    std::vector<std::uint32_t> order; // group numbers, in the plug-ins' order
    order.reserve(counts.size());
    while (!groupNumbers.empty()) {
        auto node = groupNumbers.extract(groupNumbers.begin());
        keys[node.mapped()] = std::move(node.key());
        order.push_back(node.mapped());
    }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return Text::compareCaseInsensitive(at(representatives[a]).name,
                                            at(representatives[b]).name) < 0;
    });
    // Each bundle's place: its plug-in's stretch, copies of a plug-in in walk order. The bundles
    // move there by following the cycles of the permutation.
    {
        std::vector<std::uint32_t> next(counts.size());
        std::uint32_t start = 0;
        for (const std::uint32_t number : order) {
            next[number] = start;
            start += counts[number];
        }
        for (std::uint32_t& place : places) {
            place = next[place]++;
        }
    }
    for (std::size_t i = 0; i < total; ++i) {
        while (places[i] != i) {
            const std::uint32_t target = places[i];
            std::swap(at(i), at(target));
            std::swap(places[i], places[target]);
        }
    }
    decltype(places)().swap(places);

    // The plug-ins' list is reserved whole, but its pages are touched only as the plug-ins are
    // made, while the blocks already taken go back.
    std::vector<AuditedPlugin> plugins;
    plugins.reserve(order.size());
    std::size_t index = 0;
    std::size_t returned = 0; // blocks given back
    for (const std::uint32_t number : order) {
        Group group{.key = std::move(keys[number])};
        group.locations.reserve(counts[number]);
        RawBundle* representative = nullptr;
        for (std::size_t copy = 0; copy < counts[number]; ++copy, ++index) {
            RawBundle& bundle = at(index);
            if (!representative || (!representative->bundleID && bundle.bundleID)) {
                representative = &bundle;
            }
            group.locations.push_back(std::move(bundle.location));
        }
        group.name = std::move(representative->name);
        group.bundleID = std::move(representative->bundleID);
        plugins.push_back(buildPlugin(std::move(group), vendors));
        // A block whose last bundle is taken goes back at once.
        for (; returned < blocks.size() && (returned + 1) * bundlesPerBlock <= index; ++returned) {
            BundleBlock().swap(blocks[returned]);
        }
    }
    return plugins;
}

std::vector<AuditedPlugin> groupBundles(std::vector<RawBundle> bundles,
                                        const VendorDirectory& vendors) {
    BundleBlocks blocks;
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        if (i % bundlesPerBlock == 0) {
            blocks.emplace_back().reserve(bundlesPerBlock);
        }
        blocks.back().push_back(std::move(bundles[i]));
    }
    return groupBundles(std::move(blocks), vendors);
}

} // namespace vessik::PluginAuditor
