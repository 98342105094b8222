#include "tests/models/AuditorFixture.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/app/PublishedForTests.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using test::AuditorFixture;
using test::samplePlugin;
using vessik::AuditedPlugin;
using vessik::BinaryArchitecture;
using vessik::Date;
using Names = std::vector<std::string>;

AuditedPlugin dated(const std::string& name, std::optional<double> added, std::int64_t size) {
    AuditedPlugin plugin = samplePlugin(name);
    if (added) {
        plugin.dateAdded = Date{*added};
        plugin.dateModified = Date{*added + 10};
    }
    plugin.totalSizeBytes = size;
    return plugin;
}

struct OptionCase {
    std::string label;
    AuditSortOption option;
    const char* text;
    AuditSortKey key;
    SortComparison comparison;
    SortOrder starting;
};
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.label;
}

const std::vector<OptionCase> optionCases = {
    {"Name", AuditSortOption::name, "Name", AuditSortKey::name, SortComparison::localizedStandard,
     SortOrder::forward},
    {"DateAdded", AuditSortOption::dateAdded, "Date Added", AuditSortKey::dateAdded,
     SortComparison::plain, SortOrder::reverse},
    {"DateModified", AuditSortOption::dateModified, "Date Modified", AuditSortKey::dateModified,
     SortComparison::plain, SortOrder::reverse},
    {"Size", AuditSortOption::size, "Size", AuditSortKey::totalSize, SortComparison::plain,
     SortOrder::reverse},
    {"Vendor", AuditSortOption::vendor, "Vendor", AuditSortKey::vendorName,
     SortComparison::localizedStandard, SortOrder::forward},
    {"Architecture", AuditSortOption::architecture, "Architecture", AuditSortKey::architecture,
     SortComparison::plain, SortOrder::forward},
};

class SortOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SortOption, MapsToItsKeyComparisonAndStartingOrder) {
    const OptionCase& c = GetParam();
    EXPECT_EQ(textValue(c.option), c.text);
    EXPECT_EQ(sortOptionFromText(c.text), c.option);
    EXPECT_EQ(comparator(c.option, SortOrder::reverse),
              (AuditSortComparator{c.key, c.comparison, SortOrder::reverse}));
    EXPECT_EQ(startingOrder(c.option), c.starting);

    AuditorFixture f;
    f.model.chooseSortOption(c.option);
    EXPECT_EQ(f.model.sortOrder(), (std::vector{comparator(c.option, c.starting)}));
    EXPECT_EQ(f.model.currentSortOption(), c.option);
    EXPECT_EQ(f.model.currentSortOrder(), c.starting);
    f.model.toggleSortDirection();
    EXPECT_EQ(f.model.sortOrder(), (std::vector{comparator(c.option, opposite(c.starting))}));
    // Choosing the current option again starts it over.
    f.model.chooseSortOption(c.option);
    EXPECT_EQ(f.model.currentSortOrder(), c.starting);
}

INSTANTIATE_TEST_SUITE_P(Options, SortOption, ::testing::ValuesIn(optionCases), test::CaseLabel());

// The menu lists the options in the order of the table above.
TEST(AuditorSort, TheMenuListsEveryOptionInOrder) {
    std::vector<AuditSortOption> options;
    for (const OptionCase& c : optionCases) {
        options.push_back(c.option);
    }
    EXPECT_EQ(std::vector(allSortOptions.begin(), allSortOptions.end()), options);
}

struct TextCase {
    std::string label;
    const char* text;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.label;
}

class SortOptionText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SortOptionText, NamesNoOptionUnlessExact) {
    EXPECT_EQ(sortOptionFromText(GetParam().text), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortOptionText,
                         ::testing::Values(TextCase{"LowerCase", "name"},
                                           TextCase{"UpperCase", "NAME"},
                                           TextCase{"SecondWordLowerCase", "Date added"},
                                           TextCase{"LeadingSpace", " Size"},
                                           TextCase{"Empty", ""}),
                         test::CaseLabel());

TEST(AuditorSort, CurrentOptionFallsBackToNameForAnEmptyOrderAndUncoveredKeys) {
    EXPECT_EQ(currentSortOption({}), AuditSortOption::name);
    EXPECT_EQ(currentSortOrder({}), SortOrder::forward);
    const std::vector<AuditSortComparator> byVersion = {
        {AuditSortKey::version, SortComparison::plain, SortOrder::reverse}};
    EXPECT_EQ(currentSortOption(byVersion), AuditSortOption::name);
    EXPECT_EQ(currentSortOrder(byVersion), SortOrder::reverse);
    // A column header's plain comparator still names its option's key.
    EXPECT_EQ(currentSortOption({columnComparator(AuditSortKey::vendorName)}),
              AuditSortOption::vendor);
}

struct OrderCase {
    std::string label;
    std::vector<AuditSortComparator> order;
    Names expected;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.label;
}

class OrdersTheVisibleList : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrdersTheVisibleList, ByTheComparatorsInTurn) {
    AuditorFixture f;
    // "alpha" dates from 1991, before the dates' reference day; a missing date is older still.
    f.load({dated("synth 10", 300, 5), dated("Synth 2", std::nullopt, 50),
            dated("alpha", -300'000'000, 0), dated("Beta", 200, 50)});
    PublishedForTests::set(f.model.sortOrder, GetParam().order);
    EXPECT_EQ(f.visibleNames(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrdersTheVisibleList,
    ::testing::Values(
        // Names in the file manager's order: case ignored, digit runs by value.
        OrderCase{"NameForward",
                  {comparator(AuditSortOption::name, SortOrder::forward)},
                  {"alpha", "Beta", "Synth 2", "synth 10"}},
        OrderCase{"NameReverse",
                  {comparator(AuditSortOption::name, SortOrder::reverse)},
                  {"synth 10", "Synth 2", "Beta", "alpha"}},
        // The Plugin column sorts by code point: capitals first, "1" before "2".
        OrderCase{"PluginColumn",
                  {columnComparator(AuditSortKey::name)},
                  {"Beta", "Synth 2", "alpha", "synth 10"}},
        // Largest first; equal sizes keep the scan order.
        OrderCase{"SizeReverse",
                  {comparator(AuditSortOption::size, SortOrder::reverse)},
                  {"Synth 2", "Beta", "synth 10", "alpha"}},
        OrderCase{"SizeForward",
                  {comparator(AuditSortOption::size, SortOrder::forward)},
                  {"alpha", "synth 10", "Synth 2", "Beta"}},
        // No date added sorts as the distant past: last when newest first, first otherwise.
        OrderCase{"DateAddedReverse",
                  {comparator(AuditSortOption::dateAdded, SortOrder::reverse)},
                  {"synth 10", "Beta", "alpha", "Synth 2"}},
        OrderCase{"DateAddedForward",
                  {comparator(AuditSortOption::dateAdded, SortOrder::forward)},
                  {"Synth 2", "alpha", "Beta", "synth 10"}},
        OrderCase{"DateModifiedReverse",
                  {comparator(AuditSortOption::dateModified, SortOrder::reverse)},
                  {"synth 10", "Beta", "alpha", "Synth 2"}},
        // Ties of the first comparator go to the next one.
        OrderCase{"SizeThenName",
                  {comparator(AuditSortOption::size, SortOrder::reverse),
                   comparator(AuditSortOption::name, SortOrder::reverse)},
                  {"Synth 2", "Beta", "synth 10", "alpha"}},
        OrderCase{"SizeThenPluginColumn",
                  {comparator(AuditSortOption::size, SortOrder::reverse),
                   columnComparator(AuditSortKey::name)},
                  {"Beta", "Synth 2", "synth 10", "alpha"}},
        // No comparators: the scan's order.
        OrderCase{"None", {}, {"synth 10", "Synth 2", "alpha", "Beta"}}),
    test::CaseLabel());

// Vendor and date modified read their own fields: here their orders differ from the names' and
// the dates added.
TEST(AuditorSort, VendorAndDateModifiedReadTheirOwnFields) {
    std::vector<AuditedPlugin> list = {dated("A", 100, 0), dated("B", 200, 0), dated("C", 300, 0)};
    list[0].vendorName = "zeta";
    list[1].vendorName = "Alpha";
    list[2].vendorName = "mid";
    list[0].dateModified = Date{900};
    list[1].dateModified = Date{100};
    list[2].dateModified = std::nullopt;
    AuditorFixture f;
    f.load(list);
    f.model.chooseSortOption(AuditSortOption::vendor);
    EXPECT_EQ(f.visibleNames(), (Names{"B", "C", "A"}));
    f.model.chooseSortOption(AuditSortOption::dateModified);
    EXPECT_EQ(f.visibleNames(), (Names{"A", "B", "C"}));
    f.model.toggleSortDirection();
    EXPECT_EQ(f.visibleNames(), (Names{"C", "B", "A"}));
}

struct TieCase {
    std::string label;
    AuditSortOption option;
};
void PrintTo(const TieCase& c, std::ostream* os) {
    *os << c.label;
}

class SortTies : public ::testing::TestWithParam<TieCase> {};

// Over many rows of equal keys the scan's order holds, either way round.
TEST_P(SortTies, KeepTheScanOrderOverManyRows) {
    std::vector<AuditedPlugin> many;
    Names scanOrder;
    for (int i = 0; i < 64; ++i) {
        // Names that sort against the scan order, all of one size and vendor.
        many.push_back(dated("P" + std::to_string(1000 - i), 100, 7));
        scanOrder.push_back(many.back().name);
    }
    AuditorFixture f;
    f.load(many);
    f.model.chooseSortOption(GetParam().option);
    EXPECT_EQ(f.visibleNames(), scanOrder);
    f.model.toggleSortDirection();
    EXPECT_EQ(f.visibleNames(), scanOrder);
}

INSTANTIATE_TEST_SUITE_P(Options, SortTies,
                         ::testing::Values(TieCase{"Size", AuditSortOption::size},
                                           TieCase{"Vendor", AuditSortOption::vendor},
                                           TieCase{"DateAdded", AuditSortOption::dateAdded},
                                           TieCase{"Architecture", AuditSortOption::architecture}),
                         test::CaseLabel());

TEST(AuditorSort, ArchitecturesAndVersionsSortAsPlainText) {
    AuditorFixture f;
    std::vector<AuditedPlugin> list;
    const std::vector<std::pair<BinaryArchitecture, std::optional<std::string>>> rows = {
        {BinaryArchitecture::unknown, "9.0"},
        {BinaryArchitecture::universal, std::nullopt},
        {BinaryArchitecture::intelOnly, "10.0"},
        {BinaryArchitecture::appleSilicon, "1.2"},
    };
    for (const auto& [architecture, version] : rows) {
        AuditedPlugin plugin = samplePlugin(std::string(vessik::textValue(architecture)));
        plugin.architecture = architecture;
        plugin.version = version;
        list.push_back(plugin);
    }
    f.load(list);
    f.model.chooseSortOption(AuditSortOption::architecture);
    EXPECT_EQ(f.visibleNames(), (Names{"Apple Silicon", "Intel-only", "Universal", "Unknown"}));
    f.model.sortByColumn(AuditSortKey::version);
    // No version first, and "10.0" before "9.0": versions sort as text.
    EXPECT_EQ(f.visibleNames(), (Names{"Universal", "Apple Silicon", "Intel-only", "Unknown"}));
}

TEST(AuditorSort, HeaderClicksAndTheMenuStayInStep) {
    AuditorFixture f;
    // A header click puts the column first in plain order, forward.
    f.model.sortByColumn(AuditSortKey::totalSize);
    EXPECT_EQ(f.model.sortOrder().front(), columnComparator(AuditSortKey::totalSize));
    EXPECT_EQ(f.model.currentSortOption(), AuditSortOption::size);
    EXPECT_EQ(f.model.currentSortOrder(), SortOrder::forward);
    // The same header again reverses it; the earlier name sort stays behind it.
    f.model.sortByColumn(AuditSortKey::totalSize);
    EXPECT_EQ(f.model.sortOrder(),
              (std::vector<AuditSortComparator>{
                  {AuditSortKey::totalSize, SortComparison::plain, SortOrder::reverse},
                  comparator(AuditSortOption::name, SortOrder::forward)}));
    // The Version column has no option: the menu reads Name, the direction follows the column.
    f.model.sortByColumn(AuditSortKey::version);
    EXPECT_EQ(f.model.currentSortOption(), AuditSortOption::name);
    EXPECT_EQ(f.model.currentSortOrder(), SortOrder::forward);
    EXPECT_EQ(f.model.sortOrder().size(), 3u);
    // The direction button then replaces the version sort by a name sort the other way round.
    f.model.toggleSortDirection();
    EXPECT_EQ(f.model.sortOrder(),
              (std::vector{comparator(AuditSortOption::name, SortOrder::reverse)}));
    // A menu choice replaces everything; a header click on that column then reverses it.
    f.model.chooseSortOption(AuditSortOption::vendor);
    f.model.sortByColumn(AuditSortKey::vendorName);
    EXPECT_EQ(f.model.sortOrder(),
              (std::vector<AuditSortComparator>{
                  {AuditSortKey::vendorName, SortComparison::plain, SortOrder::reverse}}));
    EXPECT_EQ(f.model.currentSortOption(), AuditSortOption::vendor);
    EXPECT_EQ(f.model.currentSortOrder(), SortOrder::reverse);
}

} // namespace
} // namespace bramlet
