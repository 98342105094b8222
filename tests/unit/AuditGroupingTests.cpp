// Grouping the copies found on disk into plug-ins: the grouping key, the representative, vendor
// names, the order of the copies, duplicate warnings, the architecture summary and the version
// shown.
#include "Vessik/audit/VendorDirectory.hpp"
#include "Vessik/audit/internal/AuditSteps.hpp"
#include "Vessik/base/Text.hpp"

#include <cstdio>
#include <gtest/gtest.h>

namespace bramlet::test {
namespace {
using namespace vessik;
using namespace vessik::PluginAuditor;
using Arch = BinaryArchitecture;

constexpr InstallScope sys = InstallScope::system;
constexpr InstallScope usr = InstallScope::user;

// Builds one found copy as the walk would hand it to groupBundles. The version defaults to "1.0",
// so copies in cases that do not care about versions tie; pass std::nullopt for a copy that has
// none. Size, dates and architecture keep the defaults of the location type until a test sets
// them.
RawBundle raw(std::string name, std::optional<std::string> bundleID, PlugInFormat format,
              InstallScope scope, std::string path, std::optional<std::string> version = "1.0") {
    return RawBundle{
        .name = std::move(name),
        .bundleID = bundleID,
        .location = {
            .format = format, .scope = scope, .path = std::move(path), .version = version}};
}

// Builds a bare location for the tests that check one rule on its own or fill RawBundle
// themselves. Unlike raw(), it leaves the version absent by default.
AuditedBundleLocation at(PlugInFormat format, InstallScope scope, std::string path,
                         std::optional<std::string> version = std::nullopt,
                         Arch architecture = Arch::unknown) {
    return {.format = format,
            .scope = scope,
            .path = std::move(path),
            .version = std::move(version),
            .architecture = architecture};
}

// With no directory entry to match, the vendor name has to come from the bundle identifier.
const VendorDirectory noVendors(std::vector<VendorInfo>{});

// The grouping key can be read from the plug-in's id: the first two non-empty pieces of the bundle
// identifier, a bar, then the name, all in lower case. "com.Acme.synth.au" with the name "Synth"
// gives "com.acme|synth", so the endings that tell the AU from the VST3 do not keep them apart.
TEST(AuditGrouping, CopiesOfOneProductMergeAndOthersStayApart) {
    struct Case {
        const char* what;
        std::vector<RawBundle> bundles;
        std::vector<std::string> expectedIDs; // in result order
    };
    // A copy without an identifier has nothing before the bar, so it does not join a copy of the
    // same name that has one. In the last case "..Com..Acme.bass" splits into Com, Acme and bass
    // and yields "com.acme", while "AcmeDrum" is a single piece and stands whole as "acmedrum".
    const Case cases[] = {
        {"AU and VST3 of one product, names apart only in case",
         {raw("Synth", "com.Acme.synth.au", PlugInFormat::au, sys, "/C/Synth.component"),
          raw("synth", "com.acme.synth.vst3", PlugInFormat::vst3, sys, "/V/synth.vst3")},
         {"com.acme|synth"}},
        {"two vendors' products of one name",
         {raw("Synth", "com.acme.synth", PlugInFormat::vst3, sys, "/V/a/Synth.vst3"),
          raw("Synth", "com.other.synth", PlugInFormat::vst3, sys, "/V/b/Synth.vst3")},
         {"com.acme|synth", "com.other|synth"}},
        {"one copy with an identifier and one without",
         {raw("Synth", std::nullopt, PlugInFormat::vst3, sys, "/V/a/Synth.vst3"),
          raw("Synth", "com.acme.synth", PlugInFormat::au, sys, "/C/Synth.component")},
         {"com.acme|synth", "|synth"}},
        {"copies without identifier group by name",
         {raw("Pad", std::nullopt, PlugInFormat::vst3, sys, "/V/Pad.vst3"),
          raw("PAD", std::nullopt, PlugInFormat::clap, usr, "/U/PAD.clap")},
         {"|pad"}},
        {"empty pieces are dropped and a dotless identifier is kept whole",
         {raw("Bass", "..Com..Acme.bass", PlugInFormat::au, sys, "/C/Bass.component"),
          raw("Bass", "com.acme.bass", PlugInFormat::vst2, sys, "/2/Bass.vst"),
          raw("Drum", "AcmeDrum", PlugInFormat::au, sys, "/C/Drum.component")},
         {"com.acme|bass", "acmedrum|drum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<AuditedPlugin> plugins = groupBundles(c.bundles, noVendors);
        std::vector<std::string> ids;
        for (const AuditedPlugin& plugin : plugins) {
            ids.push_back(plugin.id);
            // No case puts two copies of one format into the same plug-in, so a warning here would
            // mean that the grouping merged too much.
            EXPECT_FALSE(plugin.hasShadowingDuplicate);
            // Grouping leaves the signature unchecked.
            EXPECT_EQ(plugin.signatureStatus, SignatureStatus::unchecked);
        }
        // Both lists are sorted before they are compared, so the cases settle which groups arise
        // and not the order they come in.
        std::sort(ids.begin(), ids.end());
        std::vector<std::string> expected = c.expectedIDs;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
    }
}

TEST(AuditGrouping, MergedPluginTakesItsFieldsFromTheRepresentativeAndAllCopies) {
    // The vector stands for walk order, which is chosen to differ from the order of the result:
    // the user copy is walked first but ends up last in the locations. A mix-up between "first
    // walked" and "first listed" therefore shows in the name, which is spelled differently in each
    // copy.
    std::vector<RawBundle> bundles = {
        raw("synth", "com.acme.synth.vst3", PlugInFormat::vst3, usr, "/U/synth.vst3", "1.9"),
        raw("Synth", "com.acme.synth.vst3", PlugInFormat::vst3, sys, "/V/Synth.vst3", "1.10"),
        raw("SYNTH", "com.acme.synth.au", PlugInFormat::au, sys, "/C/SYNTH.component", "1.2"),
    };
    // The first copy keeps its default size, so the total expected below is 100 + 23 = 123.
    bundles[1].location.sizeBytes = 100;
    bundles[2].location.sizeBytes = 23;
    // The latest date among the copies wins, and copies without one are passed over: 70 beats 50
    // for the date added, and the single modification date of 10 stands alone.
    bundles[0].location.dateAdded = Date{50};
    bundles[1].location.dateAdded = Date{70};
    bundles[2].location.dateModified = Date{10};
    const std::vector<AuditedPlugin> plugins = groupBundles(bundles, noVendors);
    // The checks below index the first element, so the test has to stop here if the copies did not
    // merge.
    ASSERT_EQ(plugins.size(), 1u);
    const AuditedPlugin& plugin = plugins[0];
    // The first copy in walk order that has an identifier speaks for the plug-in.
    EXPECT_EQ(plugin.name, "synth");
    EXPECT_EQ(plugin.bundleID, "com.acme.synth.vst3");
    // Derived from the second piece of "com.acme.synth.vst3", with its first letter raised.
    EXPECT_EQ(plugin.vendorName, "Acme");
    EXPECT_EQ(plugin.formats, (std::vector<PlugInFormat>{PlugInFormat::au, PlugInFormat::vst3}));
    ASSERT_EQ(plugin.locations.size(), 3u);
    EXPECT_EQ(plugin.locations[0].path, "/C/SYNTH.component");
    EXPECT_EQ(plugin.locations[1].path, "/V/Synth.vst3");
    EXPECT_EQ(plugin.locations[2].path, "/U/synth.vst3");
    EXPECT_EQ(plugin.version, "1.10"); // newer than the AU's 1.2, which comes first
    EXPECT_EQ(plugin.totalSizeBytes, 123);
    EXPECT_EQ(plugin.dateAdded, Date{70});
    EXPECT_EQ(plugin.dateModified, Date{10});
    // The AU has a single copy and so adds nothing to the warning.
    EXPECT_EQ(plugin.duplicateWarning, "VST3 in both /Library and ~/Library");
    EXPECT_TRUE(plugin.hasShadowingDuplicate);
    EXPECT_FALSE(plugin.signerName);
}

// A scan larger than one block: each product's copies lie in every format's stretch of the walk,
// so they are gathered across blocks, and each plug-in still takes its copies in walk order and
// its name from its first copy.
TEST(AuditGrouping, CopiesSpreadOverManyBlocksGatherInWalkOrder) {
    // More than one block's worth of copies is shared out among these products, with copy i
    // belonging to product i % 100.
    constexpr std::size_t products = 100;
    // Two full blocks and three copies over, so the last block is partly filled and the block
    // edges do not fall where the formats change.
    const std::size_t count = 2 * bundlesPerBlock + 3;
    // Rounded up so that i / perFormat stays a valid index into allPlugInFormats. With 5 formats
    // and 2051 copies, for example, this gives 411, and the last copy, 2050, maps to index 4;
    // rounding down to 410 would give index 5, past the end.
    const std::size_t perFormat = (count + allPlugInFormats.size() - 1) / allPlugInFormats.size();
    // The spelling changes between copies of one product because 100 is not a multiple of 3:
    // copies 1 and 101 are "Prod1", copy 201 is "PROD1". They merge only if the key ignores case,
    // and the name shows which copy was taken as the first.
    const auto nameOf = [](std::size_t i) {
        return (i % 3 == 0 ? "PROD" : "Prod") + std::to_string(i % products);
    };
    const auto pathOf = [&](std::size_t i) {
        char walkIndex[16];
        // Eight digits with leading zeros make text order agree with number order; unpadded, "100"
        // would sort before "20".
        std::snprintf(walkIndex, sizeof walkIndex, "%08zu", i);
        return "/F" + std::to_string(i / perFormat) + "/" + walkIndex + "/" + nameOf(i);
    };
    std::vector<RawBundle> bundles;
    for (std::size_t i = 0; i < count; ++i) {
        const PlugInFormat format = allPlugInFormats[i / perFormat];
        // The first two identifier pieces are "com.acme" for all products, so it is the name that
        // keeps them apart in the key. All copies are system copies, which leaves format and path
        // to decide their order.
        bundles.push_back(raw(nameOf(i), "com.acme.p" + std::to_string(i % products), format, sys,
                              pathOf(i), std::to_string(i)));
    }
    const std::vector<AuditedPlugin> plugins = groupBundles(std::move(bundles), noVendors);
    ASSERT_EQ(plugins.size(), products);
    for (std::size_t k = 1; k < plugins.size(); ++k) {
        // Strictly less, so two neighbours whose names differ only in case fail as well as a wrong
        // order.
        EXPECT_LT(Text::compareCaseInsensitive(plugins[k - 1].name, plugins[k].name), 0);
    }
    for (const AuditedPlugin& plugin : plugins) {
        // Both spellings of the prefix have four letters, so the rest is the product number. That
        // number is also the index of the product's first copy, since the first 100 copies are
        // products 0 to 99; nameOf(product) is thus the spelling the plug-in must carry.
        const std::size_t product = std::stoul(plugin.name.substr(4));
        SCOPED_TRACE(plugin.name);
        EXPECT_EQ(plugin.name, nameOf(product));
        std::vector<std::string> expected;
        // Copies in walk order, then by format text (AAX, AU, CLAP, VST2, VST3): within one
        // format the zero-padded walk index orders the paths.
        std::vector<std::size_t> copies;
        for (std::size_t i = product; i < count; i += products) {
            copies.push_back(i);
        }
        // The walk follows the order of allPlugInFormats, where VST3 comes second, while the
        // locations go by format text, where it comes last. The comparison looks at the format
        // alone, so the sort has to be stable to keep walk order within a format.
        std::stable_sort(copies.begin(), copies.end(), [&](std::size_t a, std::size_t b) {
            return textValue(allPlugInFormats[a / perFormat]) <
                   textValue(allPlugInFormats[b / perFormat]);
        });
        for (const std::size_t i : copies) {
            expected.push_back(pathOf(i));
        }
        std::vector<std::string> paths;
        for (const AuditedBundleLocation& location : plugin.locations) {
            paths.push_back(location.path);
        }
        EXPECT_EQ(paths, expected);
    }
}

TEST(AuditGrouping, DuplicateWarnings) {
    using F = PlugInFormat;
    // Each format is judged by itself. Copies in both scopes give the "in both" wording however
    // many there are, as the three VST3 copies of the third case show; several copies in one scope
    // give a count. The parts are joined by "; " in the order of the format texts, not of the
    // input. One copy per format gives no warning, even when the scopes differ.
    const std::pair<std::vector<AuditedBundleLocation>, std::optional<std::string>> cases[] = {
        {{at(F::au, sys, "/C/A.component"), at(F::au, sys, "/C/sub/A.component")}, "2 AU copies"},
        {{at(F::au, sys, "/C/A.component"), at(F::au, usr, "/U/A.component")},
         "AU in both /Library and ~/Library"},
        {{at(F::vst3, sys, "/V/A.vst3"), at(F::vst3, sys, "/V/x/A.vst3"),
          at(F::vst3, usr, "/U/A.vst3")},
         "VST3 in both /Library and ~/Library"},
        {{at(F::vst3, usr, "/U/A.vst3"), at(F::vst3, usr, "/U/x/A.vst3"),
          at(F::vst3, usr, "/U/y/A.vst3"), at(F::au, sys, "/C/A.component"),
          at(F::au, usr, "/U/A.component")},
         "AU in both /Library and ~/Library; 3 VST3 copies"},
        {{at(F::clap, sys, "/L/A.clap"), at(F::aax, sys, "/X/A.aaxplugin"),
          at(F::aax, sys, "/X/b/A.aaxplugin"), at(F::clap, sys, "/L/b/A.clap")},
         "2 AAX copies; 2 CLAP copies"},
        {{at(F::au, sys, "/C/A.component"), at(F::vst3, usr, "/U/A.vst3"),
          at(F::vst2, sys, "/2/A.vst")},
         std::nullopt},
    };
    for (const auto& [locations, expected] : cases) {
        std::vector<RawBundle> bundles;
        for (const AuditedBundleLocation& location : locations) {
            // One name and one identifier for all copies, so they form a single plug-in whatever
            // their formats and paths.
            bundles.push_back({.name = "A", .bundleID = "com.acme.a", .location = location});
        }
        const std::vector<AuditedPlugin> plugins = groupBundles(bundles, noVendors);
        ASSERT_EQ(plugins.size(), 1u);
        SCOPED_TRACE(expected.value_or("<none>"));
        EXPECT_EQ(plugins[0].duplicateWarning, expected);
        // The flag and the text must agree: the flag is set exactly when there is a warning.
        EXPECT_EQ(plugins[0].hasShadowingDuplicate, expected.has_value());
    }
}

TEST(AuditGrouping, VersionChoice) {
    using V = std::vector<std::optional<std::string>>;
    // The first version present leads, and a later one replaces it only when it is newer. Pieces
    // compare as numbers, so 1.10 beats 1.9. "2.0" and "2.0.0" tie, and the one listed first keeps
    // its spelling. "beta" is neither replaced by 3.0 nor able to replace 1.0, so in the sixth
    // case 1.5 still wins over 1.0.
    const std::pair<V, std::optional<std::string>> cases[] = {
        {{"1.9", "1.10"}, "1.10"},
        {{"1.10", "1.9"}, "1.10"},
        {{"2.0", "2.0.0"}, "2.0"},
        {{"2.0.0", "2.0"}, "2.0.0"},
        {{"beta", "3.0"}, "beta"},
        {{"1.0", "beta", "1.5"}, "1.5"},
        {{std::nullopt, "1.1", std::nullopt}, "1.1"},
        {{std::nullopt}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [versions, expected] : cases) {
        std::vector<AuditedBundleLocation> ordered;
        for (const auto& version : versions) {
            ordered.push_back(at(PlugInFormat::vst3, sys, "/V/A.vst3", version));
        }
        SCOPED_TRACE(expected.value_or("<none>"));
        EXPECT_EQ(versionChoice(ordered), expected);
    }
}

TEST(AuditGrouping, ArchitectureSummary) {
    using A = std::vector<Arch>;
    // The expected results rank Intel-only above universal, universal above Apple Silicon and
    // Apple Silicon above unknown. The position of a copy does not matter: Intel-only wins both as
    // the first and as the second.
    const std::pair<A, Arch> cases[] = {
        {{Arch::intelOnly, Arch::universal}, Arch::intelOnly},
        // Decided: an Intel-only copy beside an Apple Silicon one still marks the plug-in.
        {{Arch::appleSilicon, Arch::intelOnly}, Arch::intelOnly},
        {{Arch::universal, Arch::appleSilicon}, Arch::universal},
        {{Arch::appleSilicon, Arch::unknown}, Arch::appleSilicon},
        {{Arch::unknown, Arch::universal}, Arch::universal},
        {{Arch::unknown, Arch::unknown}, Arch::unknown},
        {{Arch::appleSilicon}, Arch::appleSilicon},
    };
    for (const auto& [architectures, expected] : cases) {
        std::vector<AuditedBundleLocation> locations;
        for (const Arch architecture : architectures) {
            locations.push_back(
                at(PlugInFormat::au, sys, "/C/A.component", std::nullopt, architecture));
        }
        SCOPED_TRACE(std::string(textValue(expected)));
        EXPECT_EQ(architectureSummary(locations), expected);
    }
}

TEST(AuditGrouping, LocationOrder) {
    using F = PlugInFormat;
    // Format text decides first, then system before user, then the path. Scope outranks path:
    // "/U/A.vst3" would come before the "/V" paths as text, yet it is expected last because it is
    // the user copy.
    std::vector<AuditedBundleLocation> locations = {
        at(F::vst3, usr, "/U/A.vst3"),     at(F::vst3, sys, "/V/b/A.vst3"),
        at(F::vst3, sys, "/V/A/A.vst3"),   at(F::au, sys, "/C/A.component"),
        at(F::vst2, sys, "/2/A.vst"),      at(F::clap, usr, "/L/A.clap"),
        at(F::aax, sys, "/X/A.aaxplugin"),
    };
    std::stable_sort(locations.begin(), locations.end(), locationOrder);
    std::vector<std::string> paths;
    for (const AuditedBundleLocation& location : locations) {
        paths.push_back(location.path);
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/X/A.aaxplugin", "/C/A.component", "/L/A.clap", "/2/A.vst",
                                        "/V/A/A.vst3", "/V/b/A.vst3", "/U/A.vst3"}));
}

TEST(AuditGrouping, VendorNames) {
    // The prefix ends in a dot, so it covers whole pieces: "com.acmetools.x" does not begin with
    // it.
    const VendorDirectory directory(
        std::vector<VendorInfo>{{.id = "acme",
                                 .name = "ACME Audio",
                                 .bundleIDPrefixes = {"com.acme."},
                                 .downloadsURL = "https://acme.example/downloads"}});
    // Without a directory match the second non-empty piece is used, with each word's first letter
    // raised and the rest lowered, accented letters included. With fewer than two pieces the
    // identifier is returned as it stands, dots and all: ".Lonely." has one piece.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"com.acme.synth", "ACME Audio"},   // from the directory
        {"com.fabFILTER.pro", "Fabfilter"}, // second piece, capitalised
        {"com..native instruments.x", "Native Instruments"},
        {"de.élan.synth", "Élan"},
        {"soloword", "soloword"}, // fewer than two pieces: unchanged
        {".Lonely.", ".Lonely."},
        {std::nullopt, "Unknown"},
    };
    for (const auto& [bundleID, expected] : cases) {
        SCOPED_TRACE(bundleID.value_or("<none>"));
        const std::vector<AuditedPlugin> plugins =
            groupBundles({raw("P", bundleID, PlugInFormat::au, sys, "/C/P.component")}, directory);
        ASSERT_EQ(plugins.size(), 1u);
        EXPECT_EQ(plugins[0].vendorName, expected);
        // The vendor record is attached only on a directory match; a name derived from the
        // identifier comes without one.
        EXPECT_EQ(plugins[0].vendor.has_value(), expected == "ACME Audio");
    }
}

TEST(AuditGrouping, PluginsSortByNameIgnoringCase) {
    const std::vector<AuditedPlugin> plugins =
        groupBundles({raw("Beta", std::nullopt, PlugInFormat::au, sys, "/C/Beta.component"),
                      raw("gamma", std::nullopt, PlugInFormat::au, sys, "/C/gamma.component"),
                      raw("alpha", std::nullopt, PlugInFormat::au, sys, "/C/alpha.component")},
                     noVendors);
    ASSERT_EQ(plugins.size(), 3u);
    // In byte order "Beta" would come first, as capitals precede small letters.
    EXPECT_EQ(plugins[0].name, "alpha");
    EXPECT_EQ(plugins[1].name, "Beta");
    EXPECT_EQ(plugins[2].name, "gamma");
}

} // namespace
} // namespace bramlet::test
