/*
 * Pins the exact texts, symbols, tints and enabled states that the auditor's presenters and table
 * cells return for plain input values. No view model or window is built: the expectations call the
 * functions directly and compare what comes back. Where one function has several telling inputs, a
 * case struct holds inputs and expected outputs side by side, a parameterized suite runs one body
 * over its rows, and PrintTo gives failures a readable name. Sample copies and long note texts sit
 * in constants shared between rows, so editing one moves several expectations at once.
 */
#include "app/models/auditor/AuditorDetailPanelPresenter.hpp"
#include "app/models/auditor/AuditorEmptyStatePresenter.hpp"
#include "app/models/auditor/AuditorFilterChipRowPresenter.hpp"
#include "app/models/auditor/AuditorHeaderBarPresenter.hpp"
#include "app/models/auditor/AuditorStatusBannerPresenter.hpp"
#include "app/models/auditor/AuditorTableColumns.hpp"
#include "app/models/auditor/AuditorUninstallSheetPresenter.hpp"
#include "app/models/auditor/PluginAuditorViewPresenter.hpp"

#include "tests/support/StandinTesting.hpp"
#include "tests/support/app/AuditorFakes.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using test::sampleLocation;
using test::samplePlugin;
using vessik::AuditedPlugin;
using vessik::InstallScope;
using vessik::PlugInFormat;
using vessik::SignatureStatus;
using ExportFormat = vessik::PluginAuditor::ExportFormat;

TEST(AuditorHeaderBarPresenter, CountsSortControlsAndButtons) {
    // The noun stays plural for a single plug-in as well: 1 of 1 still reads "plugins".
    EXPECT_EQ(AuditorHeaderBarPresenter::shownCount(1, 1), "1 of 1 plugins");
    EXPECT_EQ(AuditorHeaderBarPresenter::shownCount(0, 12), "0 of 12 plugins");
    EXPECT_EQ(AuditorHeaderBarPresenter::searchPrompt(), "Search name, vendor, or bundle ID…");

    EXPECT_EQ(AuditorHeaderBarPresenter::sortMenuTitle(AuditSortOption::dateModified),
              "Sort: Date Modified");
    // Marks are gathered over the whole menu and compared at once, so a second checkmark anywhere
    // would fail too. Size is the fourth of the six options, which puts the one checkmark at index
    // 3.
    std::vector<QString> marks;
    for (AuditSortOption option : allSortOptions) {
        marks.push_back(AuditorHeaderBarPresenter::sortItemSymbol(option, AuditSortOption::size));
    }
    EXPECT_EQ(marks, (std::vector<QString>{"", "", "", "checkmark", "", ""}));
    EXPECT_EQ(AuditorHeaderBarPresenter::directionSymbol(SortOrder::forward), "arrow.up");
    EXPECT_EQ(AuditorHeaderBarPresenter::directionSymbol(SortOrder::reverse), "arrow.down");
    // The tooltip names the current direction first and then what a click does, so it has to agree
    // with the arrow for the same order: forward is up and ascending.
    EXPECT_EQ(AuditorHeaderBarPresenter::directionTooltip(SortOrder::forward),
              "Ascending — click to reverse");
    EXPECT_EQ(AuditorHeaderBarPresenter::directionTooltip(SortOrder::reverse),
              "Descending — click to reverse");

    EXPECT_EQ(AuditorHeaderBarPresenter::exportItemTitle(ExportFormat::csv),
              "Export as CSV (.csv)");
    EXPECT_EQ(AuditorHeaderBarPresenter::exportItemTitle(ExportFormat::markdown),
              "Export as Markdown (.md)");
    EXPECT_EQ(AuditorHeaderBarPresenter::exportItemTitle(ExportFormat::json),
              "Export as JSON (.json)");
    EXPECT_EQ(AuditorHeaderBarPresenter::exportMenuTitle(), "Export Inventory");
    EXPECT_EQ(AuditorHeaderBarPresenter::rescanTooltip(), "Rescan installed plugins");
    // Export depends on a count: 0 disables it and 1 is already enough. Rescan takes a flag
    // instead, and true disables it.
    EXPECT_FALSE(AuditorHeaderBarPresenter::exportEnabled(0));
    EXPECT_TRUE(AuditorHeaderBarPresenter::exportEnabled(1));
    EXPECT_TRUE(AuditorHeaderBarPresenter::rescanEnabled(false));
    EXPECT_FALSE(AuditorHeaderBarPresenter::rescanEnabled(true));
}

// One row for the verify button. The count goes only into the title and the shown number only into
// the enabled state, while the verifying flag decides both.
struct VerifyCase {
    std::string label;
    bool verifying;
    std::int64_t count;
    std::size_t shown;
    QString title;
    bool enabled;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct. Without it a failure would print the raw bytes of the row.
void PrintTo(const VerifyCase& c, std::ostream* os) {
    *os << c.label;
}

// Holds no state or setup; it gives TEST_P its suite name and parameter type.
class AuditorVerifyButton : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(AuditorVerifyButton, TitleAndStateFollowThePass) {
    const VerifyCase& c = GetParam();
    EXPECT_EQ(AuditorHeaderBarPresenter::verifyTitle(c.verifying, c.count), c.title);
    EXPECT_EQ(AuditorHeaderBarPresenter::verifyEnabled(c.verifying, c.shown), c.enabled);
}

// Idle passes a count of 5 that must not appear in the title, since the number is shown only
// during a pass. StartingThePass has three rows shown and is still disabled, because a running
// pass outweighs them. The last argument generates the test names, which GoogleTest requires to be
// unique within the suite and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuditorVerifyButton,
    ::testing::Values(VerifyCase{"Idle", false, 5, 3, "Verify Signatures", true},
                      VerifyCase{"NothingShown", false, 0, 0, "Verify Signatures", false},
                      VerifyCase{"StartingThePass", true, 0, 3, "Verifying (0)…", false},
                      VerifyCase{"TwoChecked", true, 2, 3, "Verifying (2)…", false}),
    test::CaseLabel());

// The three plug-ins overlap on purpose, so that a chip counting the wrong property gives a
// different number. Intel has AU and VST3, Dup has only VST3, and Plain keeps what samplePlugin
// gives it. The expected 2 for AU is therefore Intel plus Plain, and the 2 for VST3 is Intel plus
// Dup; changing the formats in samplePlugin would shift these counts.
TEST(AuditorFilterChipRowPresenter, TitlesAndCountsOverTheWholeList) {
    AuditedPlugin intel = samplePlugin("Intel");
    intel.architecture = vessik::BinaryArchitecture::intelOnly;
    intel.formats = {PlugInFormat::au, PlugInFormat::vst3};
    AuditedPlugin dup = samplePlugin("Dup");
    dup.hasShadowingDuplicate = true;
    dup.formats = {PlugInFormat::vst3};
    const std::vector<AuditedPlugin> list = {intel, dup, samplePlugin("Plain")};

    // Both vectors are filled in one walk over chipOrder, so the same index means the same chip in
    // each. The counts are optional because a chip without a number is different from one that
    // shows 0.
    std::vector<QString> titles;
    std::vector<std::optional<std::int64_t>> counts;
    for (const AuditFilter& filter : chipOrder) {
        titles.push_back(AuditorFilterChipRowPresenter::title(filter));
        counts.push_back(AuditorFilterChipRowPresenter::count(filter, list));
    }
    EXPECT_EQ(titles, (std::vector<QString>{"All", "Intel-only", "Duplicates", "AU", "VST3", "VST2",
                                            "AAX", "CLAP"}));
    // "All" never has a number; a chip that matches nothing shows none either.
    EXPECT_EQ(counts, (std::vector<std::optional<std::int64_t>>{
                          std::nullopt, 1, 1, 2, 2, std::nullopt, std::nullopt, std::nullopt}));
    // A selected chip is told apart by colour and weight together: white on the accent fill in
    // semibold, against a faint fill and normal weight otherwise.
    EXPECT_EQ(AuditorFilterChipRowPresenter::look(true).title, Tint::white);
    EXPECT_EQ(AuditorFilterChipRowPresenter::look(true).fill, Tint::accent);
    EXPECT_TRUE(AuditorFilterChipRowPresenter::look(true).semibold);
    EXPECT_EQ(AuditorFilterChipRowPresenter::look(false).count, Tint::secondary);
    EXPECT_DOUBLE_EQ(AuditorFilterChipRowPresenter::look(false).fillOpacity, 0.06);
    EXPECT_FALSE(AuditorFilterChipRowPresenter::look(false).semibold);
}

// Covers the column table and the cell texts together, including what each cell shows when its
// value is missing.
TEST(AuditorTableColumns, ColumnsAndCells) {
    std::vector<std::string> titles;
    // The loop variable must stay a reference: the index check below subtracts the array's start
    // from its address, which would be meaningless for a copy.
    for (const AuditColumnSpec& spec : auditColumns) {
        titles.push_back(AuditCells::columnTitle(spec.column).toStdString());
        // Columns with a sort key must map back to their own position, so the lookup and the
        // column order cannot drift apart. Columns without one are skipped.
        if (spec.sortKey) {
            EXPECT_EQ(columnOfSortKey(*spec.sortKey), &spec - auditColumns.data());
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Plugin", "Vendor", "Version", "Formats", "Arch",
                                                "Added", "Modified", "Size"}));
    EXPECT_FALSE(auditColumns[3].sortKey); // Formats does not sort

    // A missing version shows a dash in the secondary tint, so text and tint both have to look at
    // the optional.
    EXPECT_EQ(AuditCells::version(std::nullopt), "—");
    EXPECT_EQ(AuditCells::versionTint(std::nullopt), Tint::secondary);
    EXPECT_EQ(AuditCells::version("1.2.3"), "1.2.3");
    EXPECT_EQ(AuditCells::versionTint("1.2.3"), Tint::primary);
    EXPECT_EQ(AuditCells::date(std::nullopt), "—");
    // The date's exact text is left open; the test asks only that a present date gives some text
    // and not the dash used for a missing one.
    EXPECT_FALSE(AuditCells::date(vessik::Date::fromUnixSeconds(1709640000)).isEmpty());
    EXPECT_NE(AuditCells::date(vessik::Date::fromUnixSeconds(1709640000)), "—");
    // Zero bytes count as an unknown size: the cell shows a dash, while size() returns no value at
    // all so that callers can tell.
    EXPECT_EQ(AuditCells::sizeCell(0), "—");
    EXPECT_EQ(AuditCells::size(0), std::nullopt);
    EXPECT_EQ(AuditCells::sizeCell(1), "1 byte");
    // Units are decimal: 1,500,000 / 1,000,000 gives 1.5, where binary megabytes would give about
    // 1.43.
    EXPECT_EQ(AuditCells::sizeCell(1500000), "1.5 MB");
    // The specific reason is used as it is when there is one; the general sentence is only the
    // fallback.
    EXPECT_EQ(AuditCells::duplicateTooltip(std::nullopt), "Duplicate installation detected");
    EXPECT_EQ(AuditCells::duplicateTooltip("AU in both scopes"), "AU in both scopes");
}

// Passed as signer in three rows below; in the two signed ones it becomes the badge's text.
const std::string acme = "Developer ID Application: Acme (TEAM1)";

// A badge of nullopt means that no badge is drawn. In every row exactly one of badge and check
// button is expected.
struct BadgeCase {
    std::string label;
    SignatureStatus status;
    std::optional<std::string> signer;
    std::optional<AuditorDetailPanelPresenter::Badge> badge;
    bool checkButton;
};
void PrintTo(const BadgeCase& c, std::ostream* os) {
    *os << c.label;
}

class AuditorSignatureBadge : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(AuditorSignatureBadge, OrTheCheckButton) {
    const BadgeCase& c = GetParam();
    EXPECT_EQ(AuditorDetailPanelPresenter::signatureBadge(c.status, c.signer), c.badge);
    EXPECT_EQ(AuditorDetailPanelPresenter::showsCheckSignature(c.status), c.checkButton);
}

// For both signed states a known signer replaces the general wording, while tint and symbol follow
// the status alone. The last row passes a signer too, to show that an unsigned or invalid bundle
// never displays that name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuditorSignatureBadge,
    ::testing::Values(
        BadgeCase{"Unchecked", SignatureStatus::unchecked, std::nullopt, std::nullopt, true},
        BadgeCase{"NotarizedWithItsSigner", SignatureStatus::signedNotarized, acme,
                  AuditorDetailPanelPresenter::Badge{QString::fromStdString(acme), Tint::green,
                                                     "checkmark.seal.fill"},
                  false},
        BadgeCase{"NotarizedWithoutASigner", SignatureStatus::signedNotarized, std::nullopt,
                  AuditorDetailPanelPresenter::Badge{"Signed & Notarized", Tint::green,
                                                     "checkmark.seal.fill"},
                  false},
        BadgeCase{"SignedWithItsSigner", SignatureStatus::signedOnly, acme,
                  AuditorDetailPanelPresenter::Badge{QString::fromStdString(acme), Tint::blue,
                                                     "checkmark.shield"},
                  false},
        BadgeCase{"SignedWithoutASigner", SignatureStatus::signedOnly, std::nullopt,
                  AuditorDetailPanelPresenter::Badge{"Signed", Tint::blue, "checkmark.shield"},
                  false},
        BadgeCase{
            "UnsignedWhateverTheSigner", SignatureStatus::unsignedOrInvalid, acme,
            AuditorDetailPanelPresenter::Badge{"Unsigned / Invalid", Tint::red, "xmark.shield"},
            false}),
    test::CaseLabel());

TEST(AuditorDetailPanelPresenter, Lines) {
    // The panel spells out a missing version, unlike the table cell, which shows a dash.
    EXPECT_EQ(AuditorDetailPanelPresenter::version(std::nullopt), "No version");
    EXPECT_EQ(AuditorDetailPanelPresenter::version("3.1"), "3.1");
    EXPECT_EQ(AuditorDetailPanelPresenter::duplicateLine(std::nullopt), std::nullopt);
    // The description is placed between a fixed prefix and a full stop, so it must come without
    // its own closing punctuation. Without a description the whole line is absent.
    EXPECT_EQ(AuditorDetailPanelPresenter::duplicateLine("VST3 in both /Library and ~/Library"),
              "Shadowing / duplicate copy detected: VST3 in both /Library and ~/Library. Your DAW "
              "may load an older copy from ~/Library instead of /Library.");
    EXPECT_EQ(AuditorDetailPanelPresenter::openManagerTitle("Acme Hub"), "Open Acme Hub");
    EXPECT_EQ(AuditorDetailPanelPresenter::scope(InstallScope::system), "/Library");
    EXPECT_EQ(AuditorDetailPanelPresenter::scope(InstallScope::user), "~/Library");
    // The version of a single copy gets a "v" in front, which the panel's main version line does
    // not.
    EXPECT_EQ(AuditorDetailPanelPresenter::copyVersion(std::nullopt), std::nullopt);
    EXPECT_EQ(AuditorDetailPanelPresenter::copyVersion("1.0"), "v1.0");
}

const auto systemCopy = sampleLocation(PlugInFormat::au, InstallScope::system,
                                       "/Library/Audio/Plug-Ins/Components/E.component");
const auto userCopy = sampleLocation(PlugInFormat::vst3, InstallScope::user,
                                     "/Users/me/Library/Audio/Plug-Ins/VST3/E.vst3");
// The escapes are a word joiner after the hyphen and a no-break space before "Backups", which keep
// the folder's name from being split across lines. They are invisible but take part in the
// comparison, so retyping the text with plain characters makes the rows fail.
const QString systemNote =
    "System copies in /Library will be moved safely to /Library/Audio/Plug-\u2060In\u00A0"
    "Backups/ (requires administrator approval).";
const QString userNote = "User copies in ~/Library will be moved to your Trash.";
const QString keptNote = "Presets, sample libraries, and vendor license files are left untouched. "
                         "Quit your DAW before uninstalling.";

// One row for the uninstall sheet. The notes are compared as a vector, so their order is part of
// the expectation.
struct SheetCase {
    std::string label;
    std::vector<vessik::AuditedBundleLocation> locations;
    QString countLine;
    std::vector<SymbolLabel> notes;
    QString confirm;
};
void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << c.label;
}

class AuditorUninstallSheetTexts : public ::testing::TestWithParam<SheetCase> {};

TEST_P(AuditorUninstallSheetTexts, AndTheDefaultButtonFollowTheScopes) {
    const SheetCase& c = GetParam();
    // The id is random because none of the expected texts depends on it.
    const PendingUninstall pending{vessik::Uuid::random(), "Echo", c.locations};
    EXPECT_EQ(AuditorUninstallSheetPresenter::title(pending), "Uninstall Echo?");
    EXPECT_EQ(AuditorUninstallSheetPresenter::countLine(pending), c.countLine);
    EXPECT_EQ(AuditorUninstallSheetPresenter::notes(pending), c.notes);
    EXPECT_EQ(AuditorUninstallSheetPresenter::confirmTitle(pending), c.confirm);
}

// Each scope present adds its own note, system before user, and the note on what is kept closes
// the list. One system copy is enough to make the button ask for authentication, so BothScopes
// gets the same button as SystemCopy. The count line switches from "bundle" to "bundles" at two.
INSTANTIATE_TEST_SUITE_P(
    Scopes, AuditorUninstallSheetTexts,
    ::testing::Values(
        SheetCase{"SystemCopy",
                  {systemCopy},
                  "The following 1 plugin bundle will be removed:",
                  {{"archivebox", systemNote}, {"info.circle", keptNote}},
                  "Authenticate & Remove"},
        SheetCase{"UserCopy",
                  {userCopy},
                  "The following 1 plugin bundle will be removed:",
                  {{"trash", userNote}, {"info.circle", keptNote}},
                  "Move to Trash"},
        SheetCase{"BothScopes",
                  {systemCopy, userCopy},
                  "The following 2 plugin bundles will be removed:",
                  {{"archivebox", systemNote}, {"trash", userNote}, {"info.circle", keptNote}},
                  "Authenticate & Remove"}),
    test::CaseLabel());

// Removing one copy adds its format and scope to the title, which tells it from removing the whole
// plug-in.
TEST(AuditorUninstallSheetPresenter, OneCopyIsNamedInTheTitle) {
    EXPECT_EQ(AuditorUninstallSheetPresenter::title(PendingUninstall::forCopy("Echo", userCopy)),
              "Uninstall Echo (VST3 in ~/Library)?");
}

using PluginAuditorViewPresenter::Centre;

// One row for the choice of the central view: the scan flag, how many plug-ins are known and how
// many pass the filter.
struct CentreCase {
    std::string label;
    bool scanning;
    std::size_t plugins;
    std::size_t shown;
    Centre centre;
};
void PrintTo(const CentreCase& c, std::ostream* os) {
    *os << c.label;
}

class AuditorCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(AuditorCentre, FollowsTheScanAndTheList) {
    const CentreCase& c = GetParam();
    EXPECT_EQ(PluginAuditorViewPresenter::centre(c.scanning, c.plugins, c.shown), c.centre);
}

// The scanning view needs both a running scan and no known plug-ins. With 5 known and 0 shown the
// result is empty whether or not a scan runs, and any shown row gives the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuditorCentre,
    ::testing::Values(CentreCase{"FirstScan", true, 0, 0, Centre::scanning},
                      CentreCase{"NothingInstalled", false, 0, 0, Centre::empty},
                      // A rescan keeps its place.
                      CentreCase{"RescanWithNothingShown", true, 5, 0, Centre::empty},
                      CentreCase{"RescanWithTheList", true, 5, 5, Centre::table},
                      CentreCase{"SomeShown", false, 5, 2, Centre::table},
                      CentreCase{"NoneShown", false, 5, 0, Centre::empty}),
    test::CaseLabel());

TEST(AuditorContentPresenters, EmptyStateAndBanner) {
    EXPECT_EQ(AuditorEmptyStatePresenter::headline(0), "No Audio Plugins Found");
    // The headline depends on the number of plug-ins given: with 3 present, the filter and not the
    // disk explains the empty list.
    EXPECT_EQ(AuditorEmptyStatePresenter::headline(3), "No Plugins Match Your Filter");
    EXPECT_FALSE(AuditorEmptyStatePresenter::showsClearFilters("", AuditFilter::all()));
    // A search text or a filter other than all() is enough by itself to offer the button.
    EXPECT_TRUE(AuditorEmptyStatePresenter::showsClearFilters("x", AuditFilter::all()));
    EXPECT_TRUE(AuditorEmptyStatePresenter::showsClearFilters("", AuditFilter::duplicates()));
    EXPECT_EQ(PluginAuditorViewPresenter::scanningText(),
              "Scanning /Library and ~/Library audio plugins…");
    // The outer parentheses are needed: without them the preprocessor would split the braced value
    // at its comma into two macro arguments.
    EXPECT_EQ(
        AuditorStatusBannerPresenter::banner(true),
        (AuditorStatusBannerPresenter::BannerLook{"exclamationmark.triangle.fill", Tint::red}));
    EXPECT_EQ(AuditorStatusBannerPresenter::banner(false),
              (AuditorStatusBannerPresenter::BannerLook{"checkmark.circle.fill", Tint::green}));
}

} // namespace
} // namespace bramlet
