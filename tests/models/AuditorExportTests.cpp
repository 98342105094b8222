/*
 * Drives the auditor view model through an export and through a vendor's links, then checks what
 * reached the fakes and the disk. An export asks the fake save panel for a path, writes the
 * visible list there and reports a failure in the status banner. The fake clock and the time zone
 * decide the date in the proposed name, and the fake workspace records what was opened, launched
 * or revealed. Each test builds its own fixture, so no requests or banners carry over between
 * tests.
 */
#include "Vessik/audit/PluginAuditor.hpp"

#include "tests/models/AuditorFixture.hpp"
#include "tests/support/ScopedTimeZone.hpp"
#include "tests/support/StandinTesting.hpp"

#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using test::AuditorFixture;
using test::samplePlugin;
using vessik::PluginAuditor::ExportFormat;

// Binary mode keeps line endings as written, so the comparison is byte for byte. A file that
// cannot be opened reads as an empty string instead of throwing.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// 2024-03-05 12:00 UTC: the fifth of March in every time zone within eleven hours of UTC.
constexpr std::chrono::seconds fifthOfMarch{1709640000};

struct FormatCase {
    std::string label;
    ExportFormat format;
    const char* name;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.label;
}

class ExportInEachFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExportInEachFormat, ProposesADatedNameAndWritesTheVisibleListInTableOrder) {
    const FormatCase& c = GetParam();
    AuditorFixture f;
    QTemporaryDir folder;
    f.fakes.clock.time = std::chrono::system_clock::time_point(fifthOfMarch);
    f.load({samplePlugin("Alpha"), samplePlugin("Beta"), samplePlugin("Gamma")});
    f.model.setSearchText("a"); // all three
    f.model.setActiveFilter(AuditFilter::all());
    // Ends in descending name order: Gamma, Beta, Alpha. That is the reverse of the scan order, so
    // an export that ignored the table's sorting would fail below.
    f.model.chooseSortOption(AuditSortOption::name);
    f.model.toggleSortDirection();
    f.model.setSearchText("m"); // Gamma only... and then widen again
    f.model.setSearchText("");
    // The answer has no extension on purpose: the file must appear at exactly this path, with
    // nothing appended for the format.
    const std::filesystem::path target = folder.filePath("inventory").toStdString();
    f.fakes.panels.saveAnswer = target;

    // No worker or main queue is stepped after this call, so the file must be complete when it
    // returns.
    f.model.exportInventory(c.format);

    // An assertion rather than an expectation, because front() on an empty vector is undefined.
    ASSERT_EQ(f.fakes.panels.saveRequests.size(), 1u);
    const SavePanelRequest& request = f.fakes.panels.saveRequests.front();
    EXPECT_EQ(request.title, "Export Installed Plugins Inventory");
    EXPECT_EQ(request.proposedName, c.name);
    EXPECT_EQ(request.allowedExtensions, std::vector<std::string>{std::string(
                                             vessik::PluginAuditor::fileExtension(c.format))});
    // The expected bytes come from the library's own exporter, so this pins which plug-ins are
    // written and in what order, not the layout of each format.
    EXPECT_EQ(readFile(target),
              vessik::PluginAuditor::exportInventory(
                  {samplePlugin("Gamma"), samplePlugin("Beta"), samplePlugin("Alpha")}, c.format));
    EXPECT_FALSE(f.model.statusBannerMessage());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"inventory"});
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportInEachFormat,
    ::testing::Values(FormatCase{"CSV", ExportFormat::csv, "Bramlet-Inventory-2024-03-05.csv"},
                      FormatCase{"Markdown", ExportFormat::markdown,
                                 "Bramlet-Inventory-2024-03-05.md"},
                      FormatCase{"JSON", ExportFormat::json, "Bramlet-Inventory-2024-03-05.json"}),
    test::CaseLabel());

// One instant, given in seconds since the Unix epoch, and the file name it must lead to when read
// in the given zone.
struct ZoneCase {
    std::string label;
    const char* zone;
    std::int64_t unixSeconds;
    const char* name;
};
void PrintTo(const ZoneCase& c, std::ostream* os) {
    *os << c.label;
}

class ProposedNameInAZone : public ::testing::TestWithParam<ZoneCase> {};

// The date in the proposed name is the user's: a day ahead of UTC in Tokyo late in the UTC
// day, a day behind in Los Angeles early in it.
TEST_P(ProposedNameInAZone, TakesTheLocalDate) {
    const ZoneCase& c = GetParam();
    // Set before the fixture is built, and destroyed after it, so the model lives entirely within
    // this zone.
    test::ScopedTimeZone zone(c.zone);
    AuditorFixture f;
    f.fakes.clock.time = std::chrono::system_clock::time_point(std::chrono::seconds(c.unixSeconds));
    EXPECT_EQ(f.model.proposedInventoryName(ExportFormat::csv), c.name);
}

// Tokyo is nine hours ahead, so 22:30 UTC on the fifth is 07:30 on the sixth. Los Angeles is eight
// hours behind in early March, so 03:00 UTC on the sixth is 19:00 on the fifth.
INSTANTIATE_TEST_SUITE_P(
    Zones, ProposedNameInAZone,
    ::testing::Values(ZoneCase{"TokyoLateInTheUTCDay", "Asia/Tokyo", 1709677800, // 22:30 UTC
                               "Bramlet-Inventory-2024-03-06.csv"},
                      ZoneCase{"LosAngelesEarlyInTheUTCDay", "America/Los_Angeles",
                               1709694000, // 03:00 UTC
                               "Bramlet-Inventory-2024-03-05.csv"}),
    test::CaseLabel());

TEST(AuditorExport, CancellingWritesNothingAndShowsNothing) {
    AuditorFixture f;
    f.load({samplePlugin("Alpha")});
    // The save panel has been given no answer, which stands for the user cancelling it. The
    // request is still recorded, but a cancelled export is not an error and must raise no banner.
    f.model.exportInventory(ExportFormat::csv);
    EXPECT_EQ(f.fakes.panels.saveRequests.size(), 1u);
    EXPECT_FALSE(f.model.statusBannerMessage());
}

TEST(AuditorExport, AFileThatCannotBeWrittenOrMadeIsShownAsAnError) {
    AuditorFixture f;
    QTemporaryDir folder;
    f.load({samplePlugin("Alpha")});
    // The folder "missing" is never created, so no file can be opened at this path.
    f.fakes.panels.saveAnswer =
        std::filesystem::path(folder.path().toStdString()) / "missing" / "inventory.csv";
    f.model.exportInventory(ExportFormat::csv);
    ASSERT_TRUE(f.model.statusBannerMessage());
    EXPECT_TRUE(f.model.statusBannerMessage()->starts_with("Could not export the inventory: "))
        << *f.model.statusBannerMessage();
    // Longer than the bare prefix, so some reason must follow it.
    EXPECT_GT(f.model.statusBannerMessage()->size(),
              std::string("Could not export the inventory: ").size());
    EXPECT_TRUE(f.model.statusBannerIsError());

    // A name that is not UTF-8 cannot go into JSON.
    AuditorFixture g;
    // The byte FF occurs nowhere in valid UTF-8. The folder for this export does exist, so the
    // failure comes from the content and not from the path.
    g.load({samplePlugin("Bad \xFF name")});
    g.fakes.panels.saveAnswer = std::filesystem::path(folder.path().toStdString()) / "x.json";
    g.model.exportInventory(ExportFormat::json);
    EXPECT_TRUE(g.model.statusBannerIsError());
    EXPECT_TRUE(g.model.statusBannerMessage()->starts_with("Could not export the inventory: "));
    // A failed export must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(*g.fakes.panels.saveAnswer));
}

// The address a vendor gives for its downloads, and the address expected to be opened; no value
// means that nothing may be opened.
struct PortalCase {
    std::string label;
    std::string downloads;
    std::optional<std::string> opened;
};
void PrintTo(const PortalCase& c, std::ostream* os) {
    *os << c.label;
}

class VendorPortal : public ::testing::TestWithParam<PortalCase> {};

TEST_P(VendorPortal, OpensOnlyWebPages) {
    const PortalCase& c = GetParam();
    AuditorFixture f;
    vessik::VendorInfo vendor{.id = "acme", .name = "Acme", .downloadsURL = c.downloads};
    f.model.openVendorPortal(vendor);
    if (c.opened) {
        ASSERT_EQ(f.fakes.workspace.opened.size(), 1u);
        EXPECT_EQ(f.fakes.workspace.opened.front().toString().toStdString(), *c.opened);
    } else {
        EXPECT_TRUE(f.fakes.workspace.opened.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, VendorPortal,
    ::testing::Values(
        PortalCase{"Https", "https://acme.example/downloads", "https://acme.example/downloads"},
        PortalCase{"Http", "http://acme.example", "http://acme.example"},
        PortalCase{"CapitalScheme", "HTTPS://acme.example/a", "https://acme.example/a"},
        PortalCase{"File", "file:///Applications/Calculator.app", std::nullopt},
        PortalCase{"Script", "javascript:alert(1)", std::nullopt},
        PortalCase{"CustomScheme", "acme-manager://open", std::nullopt},
        PortalCase{"NotAnAddress", "not a url", std::nullopt},
        PortalCase{"Empty", "", std::nullopt}, PortalCase{"NoHost", "https://", std::nullopt}),
    test::CaseLabel());

TEST(AuditorVendorLinks, TheManagerIsLookedUpEachTimeAndCopiesAreRevealed) {
    AuditorFixture f;
    vessik::VendorInfo vendor{.id = "acme", .name = "Acme", .managerName = "Acme Hub"};
    EXPECT_EQ(f.model.managerApplication(vendor), std::nullopt);
    // Added after a lookup that found nothing. The next call must see it, so the model may not
    // remember the earlier miss.
    f.fake.managerApplications["acme"] = "/Applications/Acme Hub.app";
    EXPECT_EQ(f.model.managerApplication(vendor), "/Applications/Acme Hub.app");
    f.model.openManagerApplication(vendor);
    EXPECT_EQ(f.fakes.workspace.launched,
              std::vector<std::filesystem::path>{"/Applications/Acme Hub.app"});
    // The fake still has an application for "acme", so the missing name alone must be what makes
    // the lookup return nothing.
    vendor.managerName.reset(); // no name, no button
    EXPECT_EQ(f.model.managerApplication(vendor), std::nullopt);

    f.model.revealInFileManager("/Library/Audio/Plug-Ins/VST3/Echo.vst3");
    EXPECT_EQ(f.fakes.workspace.revealed,
              std::vector<std::filesystem::path>{"/Library/Audio/Plug-Ins/VST3/Echo.vst3"});
}

} // namespace
} // namespace bramlet
