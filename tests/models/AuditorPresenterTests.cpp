#include "app/models/auditor/AuditorDetailPanelPresenter.hpp"
#include "app/models/auditor/AuditorEmptyStatePresenter.hpp"
#include "app/models/auditor/AuditorFilterChipRowPresenter.hpp"
#include "app/models/auditor/AuditorHeaderBarPresenter.hpp"
#include "app/models/auditor/AuditorStatusBannerPresenter.hpp"
#include "app/models/auditor/AuditorTableColumns.hpp"
#include "app/models/auditor/AuditorUninstallSheetPresenter.hpp"
#include "app/models/auditor/PluginAuditorViewPresenter.hpp"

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
    EXPECT_EQ(AuditorHeaderBarPresenter::shownCount(1, 1), "1 of 1 plugins");
    EXPECT_EQ(AuditorHeaderBarPresenter::shownCount(0, 12), "0 of 12 plugins");
    EXPECT_EQ(AuditorHeaderBarPresenter::searchPrompt(), "Search name, vendor, or bundle ID…");

    EXPECT_EQ(AuditorHeaderBarPresenter::sortMenuTitle(AuditSortOption::dateModified),
              "Sort: Date Modified");
    std::vector<QString> marks;
    for (AuditSortOption option : allSortOptions) {
        marks.push_back(AuditorHeaderBarPresenter::sortItemSymbol(option, AuditSortOption::size));
    }
    EXPECT_EQ(marks, (std::vector<QString>{"", "", "", "checkmark", "", ""}));
    EXPECT_EQ(AuditorHeaderBarPresenter::directionSymbol(SortOrder::forward), "arrow.up");
    EXPECT_EQ(AuditorHeaderBarPresenter::directionSymbol(SortOrder::reverse), "arrow.down");
    EXPECT_EQ(AuditorHeaderBarPresenter::directionTooltip(SortOrder::forward),
              "Ascending — click to reverse");
    EXPECT_EQ(AuditorHeaderBarPresenter::directionTooltip(SortOrder::reverse),
              "Descending — click to reverse");

    struct Verify {
        bool verifying;
        std::int64_t count;
        std::size_t shown;
        QString title;
        bool enabled;
    };
    for (const Verify& v : std::vector<Verify>{{false, 5, 3, "Verify Signatures", true},
                                               {false, 0, 0, "Verify Signatures", false},
                                               {true, 0, 3, "Verifying (0)…", false},
                                               {true, 2, 3, "Verifying (2)…", false}}) {
        EXPECT_EQ(AuditorHeaderBarPresenter::verifyTitle(v.verifying, v.count), v.title);
        EXPECT_EQ(AuditorHeaderBarPresenter::verifyEnabled(v.verifying, v.shown), v.enabled)
            << v.title.toStdString();
    }
    EXPECT_EQ(AuditorHeaderBarPresenter::exportItemTitle(ExportFormat::csv),
              "Export as CSV (.csv)");
    EXPECT_EQ(AuditorHeaderBarPresenter::exportItemTitle(ExportFormat::markdown),
              "Export as Markdown (.md)");
    EXPECT_EQ(AuditorHeaderBarPresenter::exportItemTitle(ExportFormat::json),
              "Export as JSON (.json)");
    EXPECT_EQ(AuditorHeaderBarPresenter::exportMenuTitle(), "Export Inventory");
    EXPECT_EQ(AuditorHeaderBarPresenter::rescanTooltip(), "Rescan installed plugins");
    EXPECT_FALSE(AuditorHeaderBarPresenter::exportEnabled(0));
    EXPECT_TRUE(AuditorHeaderBarPresenter::exportEnabled(1));
    EXPECT_TRUE(AuditorHeaderBarPresenter::rescanEnabled(false));
    EXPECT_FALSE(AuditorHeaderBarPresenter::rescanEnabled(true));
}

TEST(AuditorFilterChipRowPresenter, TitlesAndCountsOverTheWholeList) {
    AuditedPlugin intel = samplePlugin("Intel");
    intel.architecture = vessik::BinaryArchitecture::intelOnly;
    intel.formats = {PlugInFormat::au, PlugInFormat::vst3};
    AuditedPlugin dup = samplePlugin("Dup");
    dup.hasShadowingDuplicate = true;
    dup.formats = {PlugInFormat::vst3};
    const std::vector<AuditedPlugin> list = {intel, dup, samplePlugin("Plain")};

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
    EXPECT_EQ(AuditorFilterChipRowPresenter::look(true).title, Tint::white);
    EXPECT_EQ(AuditorFilterChipRowPresenter::look(true).fill, Tint::accent);
    EXPECT_TRUE(AuditorFilterChipRowPresenter::look(true).semibold);
    EXPECT_EQ(AuditorFilterChipRowPresenter::look(false).count, Tint::secondary);
    EXPECT_DOUBLE_EQ(AuditorFilterChipRowPresenter::look(false).fillOpacity, 0.06);
    EXPECT_FALSE(AuditorFilterChipRowPresenter::look(false).semibold);
}

TEST(AuditTableColumns, ColumnsAndCells) {
    std::vector<std::string> titles;
    for (const AuditColumnSpec& spec : auditColumns) {
        titles.push_back(AuditCells::columnTitle(spec.column).toStdString());
        if (spec.sortKey) {
            EXPECT_EQ(columnOfSortKey(*spec.sortKey), &spec - auditColumns.data());
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Plugin", "Vendor", "Version", "Formats", "Arch",
                                                "Added", "Modified", "Size"}));
    EXPECT_FALSE(auditColumns[3].sortKey); // Formats does not sort

    EXPECT_EQ(AuditCells::version(std::nullopt), "—");
    EXPECT_EQ(AuditCells::versionTint(std::nullopt), Tint::secondary);
    EXPECT_EQ(AuditCells::version("1.2.3"), "1.2.3");
    EXPECT_EQ(AuditCells::versionTint("1.2.3"), Tint::primary);
    EXPECT_EQ(AuditCells::date(std::nullopt), "—");
    EXPECT_FALSE(AuditCells::date(vessik::Date::fromUnixSeconds(1709640000)).isEmpty());
    EXPECT_NE(AuditCells::date(vessik::Date::fromUnixSeconds(1709640000)), "—");
    EXPECT_EQ(AuditCells::sizeCell(0), "—");
    EXPECT_EQ(AuditCells::size(0), std::nullopt);
    EXPECT_EQ(AuditCells::sizeCell(1), "1 byte");
    EXPECT_EQ(AuditCells::sizeCell(1500000), "1.5 MB");
    EXPECT_EQ(AuditCells::duplicateTooltip(std::nullopt), "Duplicate installation detected");
    EXPECT_EQ(AuditCells::duplicateTooltip("AU in both scopes"), "AU in both scopes");
}

TEST(AuditorDetailPresenter, SignatureBadgesAndLines) {
    struct Case {
        SignatureStatus status;
        std::optional<std::string> signer;
        std::optional<AuditorDetailPanelPresenter::Badge> badge;
        bool checkButton;
    };
    const std::string acme = "Developer ID Application: Acme (TEAM1)";
    const std::vector<Case> cases = {
        {SignatureStatus::unchecked, std::nullopt, std::nullopt, true},
        {SignatureStatus::signedNotarized, acme,
         AuditorDetailPanelPresenter::Badge{QString::fromStdString(acme), Tint::green,
                                            "checkmark.seal.fill"},
         false},
        {SignatureStatus::signedNotarized, std::nullopt,
         AuditorDetailPanelPresenter::Badge{"Signed & Notarized", Tint::green,
                                            "checkmark.seal.fill"},
         false},
        {SignatureStatus::signedOnly, acme,
         AuditorDetailPanelPresenter::Badge{QString::fromStdString(acme), Tint::blue,
                                            "checkmark.shield"},
         false},
        {SignatureStatus::signedOnly, std::nullopt,
         AuditorDetailPanelPresenter::Badge{"Signed", Tint::blue, "checkmark.shield"}, false},
        {SignatureStatus::unsignedOrInvalid, acme,
         AuditorDetailPanelPresenter::Badge{"Unsigned / Invalid", Tint::red, "xmark.shield"},
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AuditorDetailPanelPresenter::signatureBadge(c.status, c.signer), c.badge);
        EXPECT_EQ(AuditorDetailPanelPresenter::showsCheckSignature(c.status), c.checkButton);
    }
    EXPECT_EQ(AuditorDetailPanelPresenter::version(std::nullopt), "No version");
    EXPECT_EQ(AuditorDetailPanelPresenter::version("3.1"), "3.1");
    EXPECT_EQ(AuditorDetailPanelPresenter::duplicateLine(std::nullopt), std::nullopt);
    EXPECT_EQ(AuditorDetailPanelPresenter::duplicateLine("VST3 in both /Library and ~/Library"),
              "Shadowing / duplicate copy detected: VST3 in both /Library and ~/Library. Your DAW "
              "may load an older copy from ~/Library instead of /Library.");
    EXPECT_EQ(AuditorDetailPanelPresenter::openManagerTitle("Acme Hub"), "Open Acme Hub");
    EXPECT_EQ(AuditorDetailPanelPresenter::scope(InstallScope::system), "/Library");
    EXPECT_EQ(AuditorDetailPanelPresenter::scope(InstallScope::user), "~/Library");
    EXPECT_EQ(AuditorDetailPanelPresenter::copyVersion(std::nullopt), std::nullopt);
    EXPECT_EQ(AuditorDetailPanelPresenter::copyVersion("1.0"), "v1.0");
}

TEST(AuditorUninstallSheetPresenter, TextsAndTheDefaultButtonFollowTheScopes) {
    const auto system = sampleLocation(PlugInFormat::au, InstallScope::system,
                                       "/Library/Audio/Plug-Ins/Components/E.component");
    const auto user = sampleLocation(PlugInFormat::vst3, InstallScope::user,
                                     "/Users/me/Library/Audio/Plug-Ins/VST3/E.vst3");
    const QString systemNote =
        "System copies in /Library will be moved safely to /Library/Audio/Plug-\u2060In\u00A0"
        "Backups/ (requires administrator approval).";
    const QString userNote = "User copies in ~/Library will be moved to your Trash.";
    const QString keptNote =
        "Presets, sample libraries, and vendor license files are left untouched. Quit "
        "your DAW before uninstalling.";
    struct Case {
        std::vector<vessik::AuditedBundleLocation> locations;
        QString countLine;
        std::vector<SymbolLabel> notes;
        QString confirm;
    };
    const std::vector<Case> cases = {
        {{system},
         "The following 1 plugin bundle will be removed:",
         {{"archivebox", systemNote}, {"info.circle", keptNote}},
         "Authenticate & Remove"},
        {{user},
         "The following 1 plugin bundle will be removed:",
         {{"trash", userNote}, {"info.circle", keptNote}},
         "Move to Trash"},
        {{system, user},
         "The following 2 plugin bundles will be removed:",
         {{"archivebox", systemNote}, {"trash", userNote}, {"info.circle", keptNote}},
         "Authenticate & Remove"},
    };
    for (const Case& c : cases) {
        const PendingUninstall pending{vessik::Uuid::random(), "Echo", c.locations};
        EXPECT_EQ(AuditorUninstallSheetPresenter::title(pending), "Uninstall Echo?");
        EXPECT_EQ(AuditorUninstallSheetPresenter::countLine(pending), c.countLine);
        EXPECT_EQ(AuditorUninstallSheetPresenter::notes(pending), c.notes);
        EXPECT_EQ(AuditorUninstallSheetPresenter::confirmTitle(pending), c.confirm);
    }
    EXPECT_EQ(AuditorUninstallSheetPresenter::title(PendingUninstall::forCopy("Echo", user)),
              "Uninstall Echo (VST3 in ~/Library)?");
}

TEST(AuditorContentPresenters, CentreEmptyStateAndBanner) {
    using PluginAuditorViewPresenter::Centre;
    struct Case {
        bool scanning;
        std::size_t plugins;
        std::size_t shown;
        Centre centre;
    };
    for (const Case& c : std::vector<Case>{{true, 0, 0, Centre::scanning},
                                           {false, 0, 0, Centre::empty},
                                           {true, 5, 0, Centre::empty}, // a rescan keeps its place
                                           {true, 5, 5, Centre::table},
                                           {false, 5, 2, Centre::table},
                                           {false, 5, 0, Centre::empty}}) {
        EXPECT_EQ(PluginAuditorViewPresenter::centre(c.scanning, c.plugins, c.shown), c.centre)
            << c.scanning << c.plugins << c.shown;
    }
    EXPECT_EQ(AuditorEmptyStatePresenter::headline(0), "No Audio Plugins Found");
    EXPECT_EQ(AuditorEmptyStatePresenter::headline(3), "No Plugins Match Your Filter");
    EXPECT_FALSE(AuditorEmptyStatePresenter::showsClearFilters("", AuditFilter::all()));
    EXPECT_TRUE(AuditorEmptyStatePresenter::showsClearFilters("x", AuditFilter::all()));
    EXPECT_TRUE(AuditorEmptyStatePresenter::showsClearFilters("", AuditFilter::duplicates()));
    EXPECT_EQ(PluginAuditorViewPresenter::scanningText(),
              "Scanning /Library and ~/Library audio plugins…");
    EXPECT_EQ(
        AuditorStatusBannerPresenter::banner(true),
        (AuditorStatusBannerPresenter::BannerLook{"exclamationmark.triangle.fill", Tint::red}));
    EXPECT_EQ(AuditorStatusBannerPresenter::banner(false),
              (AuditorStatusBannerPresenter::BannerLook{"checkmark.circle.fill", Tint::green}));
}

} // namespace
} // namespace bramlet
