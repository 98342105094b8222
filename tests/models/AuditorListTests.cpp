/*
 * Checks how the auditor view model scans, keeps its selection and narrows its list. A refresh
 * queues work on the fake "scan" worker, and nothing is shown until the fixture runs that work and
 * then the main queue. The later tests load one mixed list and read it back through the chip, the
 * search text and the counts. The expected names depend on the fields set in that list, so the
 * list and the case tables must be changed together.
 */
#include "tests/models/AuditorFixture.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/app/PublishedForTests.hpp"

#include <gtest/gtest.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace bramlet {
namespace {

using test::AuditorFixture;
using test::samplePlugin;
using vessik::AuditedPlugin;
using vessik::BinaryArchitecture;
using vessik::PlugInFormat;
using Names = std::vector<std::string>;

TEST(AuditorScan, RequestsDuringAScanCollapseIntoExactlyOneMoreScan) {
    AuditorFixture f;
    // One inner list for each scan, in order: the first scan finds "First" and the second finds
    // "Second", which tells below whose result is on show.
    f.fake.scanResults = {{samplePlugin("First")}, {samplePlugin("Second")}};
    f.model.refresh();
    EXPECT_TRUE(f.model.isScanning());
    // These three requests arrive while the first scan is still queued. They are remembered as a
    // single follow-up, so four refreshes lead to two scans.
    f.model.refresh();
    f.model.refresh();
    f.model.refresh();
    EXPECT_EQ(f.fakes.workers.pending("scan"), 1u);

    f.finishScan();
    // The first result is shown and the queued scan has already started, in the same step.
    EXPECT_EQ(f.model.plugins().front().name, "First");
    // Scanning stays true between the two scans, so a view that watches it sees no idle moment
    // before the follow-up.
    EXPECT_TRUE(f.model.isScanning());
    EXPECT_EQ(f.fakes.workers.pending("scan"), 1u);

    f.finishScan();
    EXPECT_EQ(f.model.plugins().front().name, "Second");
    EXPECT_FALSE(f.model.isScanning());
    // The follow-up request was used up by the second scan; if it were not cleared, scans would go
    // on without end.
    EXPECT_EQ(f.fakes.workers.pending("scan"), 0u);
    EXPECT_EQ(f.fake.scans, 2);
}

TEST(AuditorScan, OnlyTheFirstAppearanceScans) {
    AuditorFixture f;
    f.model.screenDidAppear();
    f.finishScan();
    // The first scan has finished by now, so this shows that a later appearance asks for none, not
    // merely that it was merged into a running one.
    f.model.screenDidAppear();
    EXPECT_EQ(f.fakes.workers.pending("scan"), 0u);
    EXPECT_EQ(f.fake.scans, 1);
}

// The names the second scan finds after "Echo" was selected, and the selection expected then; no
// value means the selection is cleared.
struct SelectionCase {
    std::string label;
    Names rescanned;
    std::optional<std::string> after;
};
void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.label;
}

class SelectionThroughARescan : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionThroughARescan, StaysWhileItsPluginIsThere) {
    const SelectionCase& c = GetParam();
    AuditorFixture f;
    f.load({samplePlugin("Echo"), samplePlugin("Reverb")});
    f.model.select("Echo");
    // Built afresh with another version, so the selection survives only if it is held by identity
    // and not by comparing whole plug-ins.
    std::vector<AuditedPlugin> again;
    for (const std::string& name : c.rescanned) {
        again.push_back(samplePlugin(name));
        again.back().version = "2.0"; // details changed; the identity did not
    }
    f.load(again);
    EXPECT_EQ(f.model.selectedPluginID(), c.after);
    // The identifier and the plug-in must agree: a selected identifier always resolves to a
    // plug-in, and none gives a null pointer.
    EXPECT_EQ(f.model.selectedPlugin() != nullptr, c.after.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionThroughARescan,
                         ::testing::Values(SelectionCase{"StillThere", {"Echo", "Reverb"}, "Echo"},
                                           SelectionCase{"Gone", {"Reverb"}, std::nullopt},
                                           SelectionCase{"NothingLeft", {}, std::nullopt}),
                         test::CaseLabel());

TEST(AuditorScan, ARescanReplacesSignatureResults) {
    AuditorFixture f;
    AuditedPlugin plugin = samplePlugin("Echo");
    f.load({plugin});
    // The fake looks signatures up by the address of a copy on disk, while the model is asked by
    // the plug-in's identifier.
    f.fake.signatures[plugin.locations.front().url()] = {vessik::SignatureStatus::signedNotarized,
                                                         "Developer ID Application: Acme (TEAM1)"};
    f.model.verifySignature("Echo");
    // The check runs on its own worker and its result is applied on the main queue, so both are
    // stepped, in this order, before the status is read.
    f.fakes.workers.runAll("signatures");
    f.fakes.mainThread.runAll();
    EXPECT_EQ(f.model.plugins().front().signatureStatus, vessik::SignatureStatus::signedNotarized);

    // The same plug-in, unchanged, is found again. Its earlier result is still dropped, since the
    // bundle on disk may have changed between the scans.
    f.load({plugin});
    EXPECT_EQ(f.model.plugins().front().signatureStatus, vessik::SignatureStatus::unchecked);
    EXPECT_EQ(f.model.plugins().front().signerName, std::nullopt);
}

// Five plug-ins that tell the chips and the search fields apart.
std::vector<AuditedPlugin> mixedList() {
    AuditedPlugin echo = samplePlugin("Echo Delay");
    echo.bundleID = "com.acme.echo";
    echo.version = "1.4.2";
    echo.architecture = BinaryArchitecture::intelOnly;
    echo.formats = {PlugInFormat::au, PlugInFormat::aax};
    AuditedPlugin reverb = samplePlugin("Plate Reverb");
    reverb.vendorName = "Northwind";
    reverb.architecture = BinaryArchitecture::universal;
    reverb.hasShadowingDuplicate = true;
    reverb.version = "2.0";
    AuditedPlugin synth = samplePlugin("Synth One");
    synth.architecture = BinaryArchitecture::appleSilicon;
    synth.formats = {PlugInFormat::vst3};
    synth.hasShadowingDuplicate = true;
    // "northwind" is in this bundle identifier and in the vendor name of Plate Reverb, so one
    // search has to look in both fields to find the two.
    synth.bundleID = "com.northwind.synth";
    AuditedPlugin bare = samplePlugin("Bare");
    bare.vendorName = "Unknown";
    bare.architecture = BinaryArchitecture::unknown;
    AuditedPlugin old = samplePlugin("Old Comp");
    old.architecture = BinaryArchitecture::intelOnly;
    old.hasShadowingDuplicate = true;
    // The start of Echo Delay's 1.4.2, so a search for "1.4" has to match part of a version as
    // well as a whole one.
    old.version = "1.4";
    return {echo, reverb, synth, bare, old};
}

// A chip and a search text applied together, and the names that must remain; an empty list means
// that nothing matches.
struct FilterCase {
    std::string label;
    AuditFilter filter;
    std::string search;
    Names shown; // in scan order
};
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.label;
}

class FilterAndSearch : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterAndSearch, Combine) {
    const FilterCase& c = GetParam();
    AuditorFixture f;
    f.load(mixedList());
    PublishedForTests::set(f.model.sortOrder, {}); // scan order, to read the filter alone
    f.model.setActiveFilter(c.filter);
    f.model.setSearchText(c.search);
    Names shown;
    for (const AuditedPlugin& plugin : f.model.filteredPlugins()) {
        shown.push_back(plugin.name);
        // The test for a single plug-in must agree with the filtered list, at least for each
        // plug-in that the list lets through.
        EXPECT_TRUE(f.model.matches(plugin));
    }
    EXPECT_EQ(shown, c.shown);
    // The visible list is the filtered one after sorting, so with an empty sort order the two must
    // be the same.
    EXPECT_EQ(f.visibleNames(), c.shown);
}

// Follows the order in which mixedList() returns its plug-ins, because the comparison is by
// position.
const Names everyPlugin = {"Echo Delay", "Plate Reverb", "Synth One", "Bare", "Old Comp"};

// The search is one trimmed piece of text, not a set of words: "  ECHO \n" finds Echo Delay, but
// "delay echo" finds nothing. Chip and search must both hold: "1.4" alone gives Echo Delay and Old
// Comp, and the duplicates chip leaves Old Comp, as Echo Delay is not flagged.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterAndSearch,
    ::testing::Values(
        FilterCase{"All", AuditFilter::all(), "", everyPlugin},
        FilterCase{"SearchTrimmedAndCaseBlind", AuditFilter::all(), "  ECHO \n", {"Echo Delay"}},
        FilterCase{"BlankSearch", AuditFilter::all(), "   ", everyPlugin},
        FilterCase{
            "VendorAndBundleID", AuditFilter::all(), "northwind", {"Plate Reverb", "Synth One"}},
        FilterCase{"BundleID", AuditFilter::all(), "com.acme", {"Echo Delay"}},
        FilterCase{"Versions", AuditFilter::all(), "1.4", {"Echo Delay", "Old Comp"}},
        // Vendor only, no fields missing.
        FilterCase{"UnknownVendor", AuditFilter::all(), "unknown", {"Bare"}},
        FilterCase{"NoWordSplitting", AuditFilter::all(), "delay echo", {}},
        FilterCase{"IntelOnly", AuditFilter::intelOnly(), "", {"Echo Delay", "Old Comp"}},
        FilterCase{
            "Duplicates", AuditFilter::duplicates(), "", {"Plate Reverb", "Synth One", "Old Comp"}},
        FilterCase{"DuplicatesSearched", AuditFilter::duplicates(), "1.4", {"Old Comp"}},
        FilterCase{"DuplicatesSearchedAgain", AuditFilter::duplicates(), "2.0", {"Plate Reverb"}},
        FilterCase{"AAX", AuditFilter::format(PlugInFormat::aax), "", {"Echo Delay"}},
        FilterCase{"VST3Searched", AuditFilter::format(PlugInFormat::vst3), "synth", {"Synth One"}},
        FilterCase{"CLAPNone", AuditFilter::format(PlugInFormat::clap), "", {}}),
    test::CaseLabel());

struct SearchCase {
    std::string label;
    const char* search;
};
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.label;
}

class ChipCounts : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ChipCounts, CountTheWholeListWhateverTheSearchAndChip) {
    AuditorFixture f;
    f.load(mixedList());
    f.model.setSearchText(GetParam().search);
    f.model.setActiveFilter(AuditFilter::format(PlugInFormat::vst3));
    // Echo Delay and Old Comp are Intel only; Plate Reverb, Synth One and Old Comp are flagged as
    // duplicates. The counts stay 2 and 3 even when the search hides every row.
    EXPECT_EQ(f.model.intelOnlyCount(), 2);
    EXPECT_EQ(f.model.duplicateCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Searches, ChipCounts,
                         ::testing::Values(SearchCase{"NoSearch", ""},
                                           SearchCase{"SomeMatch", "echo"},
                                           SearchCase{"NoneMatch", "nothing at all"}),
                         test::CaseLabel());

TEST(AuditorList, ClearFiltersEmptiesTheSearchAndResetsTheChip) {
    AuditorFixture f;
    f.load(mixedList());
    // The chip and the search are both moved off their defaults, leaving Echo Delay alone, so
    // forgetting to reset either one would keep rows hidden.
    f.model.setActiveFilter(AuditFilter::intelOnly());
    f.model.setSearchText("echo");
    f.model.clearFilters();
    EXPECT_EQ(f.model.searchText(), "");
    EXPECT_EQ(f.model.activeFilter(), AuditFilter::all());
    EXPECT_EQ(f.model.visibleRows().size(), f.model.plugins().size());
}

TEST(AuditorList, FiltersHaveStableIdsAndTheChipOrder) {
    Names ids;
    for (const AuditFilter& filter : chipOrder) {
        ids.emplace_back(filter.id());
    }
    // The inner parentheses are needed: the preprocessor would otherwise split the braced list at
    // its commas into separate macro arguments.
    EXPECT_EQ(ids, (Names{"all", "intel", "duplicates", "AU", "VST3", "VST2", "AAX", "CLAP"}));
    EXPECT_EQ(AuditFilter::format(PlugInFormat::au), AuditFilter::format(PlugInFormat::au));
    // Two format filters are of the same kind, so equality has to compare the format they carry as
    // well.
    EXPECT_NE(AuditFilter::format(PlugInFormat::au), AuditFilter::format(PlugInFormat::clap));
    EXPECT_NE(AuditFilter::all(), AuditFilter::format(PlugInFormat::au));
    // Uses the filter's hash together with its equality; eight entries mean that no two chips
    // count as the same filter.
    const std::unordered_set<AuditFilter> set(chipOrder.begin(), chipOrder.end());
    EXPECT_EQ(set.size(), 8u);
}

} // namespace
} // namespace bramlet
