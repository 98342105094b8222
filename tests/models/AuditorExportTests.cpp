#include "Vessik/audit/PluginAuditor.hpp"

#include "tests/models/AuditorFixture.hpp"
#include "tests/support/ScopedTimeZone.hpp"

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

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// 2024-03-05 12:00 UTC: the fifth of March in every time zone within eleven hours of UTC.
constexpr std::chrono::seconds fifthOfMarch{1709640000};

TEST(AuditorExport, ProposesADatedNameAndWritesTheVisibleListInTableOrder) {
    struct Case {
        ExportFormat format;
        const char* name;
    };
    const std::vector<Case> cases = {
        {ExportFormat::csv, "Bramlet-Inventory-2024-03-05.csv"},
        {ExportFormat::markdown, "Bramlet-Inventory-2024-03-05.md"},
        {ExportFormat::json, "Bramlet-Inventory-2024-03-05.json"},
    };
    for (const Case& c : cases) {
        AuditorFixture f;
        QTemporaryDir folder;
        f.fakes.clock.time = std::chrono::system_clock::time_point(fifthOfMarch);
        f.load({samplePlugin("Alpha"), samplePlugin("Beta"), samplePlugin("Gamma")});
        f.model.setSearchText("a"); // all three
        f.model.setActiveFilter(AuditFilter::all());
        f.model.chooseSortOption(AuditSortOption::name);
        f.model.toggleSortDirection();
        f.model.setSearchText("m"); // Gamma only... and then widen again
        f.model.setSearchText("");
        const std::filesystem::path target = folder.filePath("inventory").toStdString();
        f.fakes.panels.saveAnswer = target;

        f.model.exportInventory(c.format);

        ASSERT_EQ(f.fakes.panels.saveRequests.size(), 1u);
        const SavePanelRequest& request = f.fakes.panels.saveRequests.front();
        EXPECT_EQ(request.title, "Export Installed Plugins Inventory");
        EXPECT_EQ(request.proposedName, c.name);
        EXPECT_EQ(request.allowedExtensions, std::vector<std::string>{std::string(
                                                 vessik::PluginAuditor::fileExtension(c.format))});
        EXPECT_EQ(
            readFile(target),
            vessik::PluginAuditor::exportInventory(
                {samplePlugin("Gamma"), samplePlugin("Beta"), samplePlugin("Alpha")}, c.format));
        EXPECT_FALSE(f.model.statusBannerMessage());
        // Nothing but the file itself is left in the folder.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"inventory"});
    }
}

// The date in the proposed name is the user's: a day ahead of UTC in Tokyo late in the UTC
// day, a day behind in Los Angeles early in it.
TEST(AuditorExport, TheProposedNameTakesTheLocalDate) {
    struct Case {
        const char* zone;
        std::int64_t unixSeconds;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"Asia/Tokyo", 1709677800, "Bramlet-Inventory-2024-03-06.csv"},          // 22:30 UTC
        {"America/Los_Angeles", 1709694000, "Bramlet-Inventory-2024-03-05.csv"}, // 03:00 UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        test::ScopedTimeZone zone(c.zone);
        AuditorFixture f;
        f.fakes.clock.time =
            std::chrono::system_clock::time_point(std::chrono::seconds(c.unixSeconds));
        EXPECT_EQ(f.model.proposedInventoryName(ExportFormat::csv), c.name);
    }
}

TEST(AuditorExport, CancellingWritesNothingAndShowsNothing) {
    AuditorFixture f;
    f.load({samplePlugin("Alpha")});
    f.model.exportInventory(ExportFormat::csv);
    EXPECT_EQ(f.fakes.panels.saveRequests.size(), 1u);
    EXPECT_FALSE(f.model.statusBannerMessage());
}

TEST(AuditorExport, AFileThatCannotBeWrittenOrMadeIsShownAsAnError) {
    AuditorFixture f;
    QTemporaryDir folder;
    f.load({samplePlugin("Alpha")});
    f.fakes.panels.saveAnswer =
        std::filesystem::path(folder.path().toStdString()) / "missing" / "inventory.csv";
    f.model.exportInventory(ExportFormat::csv);
    ASSERT_TRUE(f.model.statusBannerMessage());
    EXPECT_TRUE(f.model.statusBannerMessage()->starts_with("Could not export the inventory: "))
        << *f.model.statusBannerMessage();
    EXPECT_GT(f.model.statusBannerMessage()->size(),
              std::string("Could not export the inventory: ").size());
    EXPECT_TRUE(f.model.statusBannerIsError());

    // A name that is not UTF-8 cannot go into JSON.
    AuditorFixture g;
    g.load({samplePlugin("Bad \xFF name")});
    g.fakes.panels.saveAnswer = std::filesystem::path(folder.path().toStdString()) / "x.json";
    g.model.exportInventory(ExportFormat::json);
    EXPECT_TRUE(g.model.statusBannerIsError());
    EXPECT_TRUE(g.model.statusBannerMessage()->starts_with("Could not export the inventory: "));
    EXPECT_FALSE(std::filesystem::exists(*g.fakes.panels.saveAnswer));
}

TEST(AuditorVendorLinks, OnlyWebPagesOpenAndTheManagerIsLookedUpEachTime) {
    struct Case {
        std::string downloads;
        std::optional<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"https://acme.example/downloads", "https://acme.example/downloads"},
        {"http://acme.example", "http://acme.example"},
        {"HTTPS://acme.example/a", "https://acme.example/a"},
        {"file:///Applications/Calculator.app", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"acme-manager://open", std::nullopt},
        {"not a url", std::nullopt},
        {"", std::nullopt},
        {"https://", std::nullopt},
    };
    for (const Case& c : cases) {
        AuditorFixture f;
        vessik::VendorInfo vendor{.id = "acme", .name = "Acme", .downloadsURL = c.downloads};
        f.model.openVendorPortal(vendor);
        if (c.opened) {
            ASSERT_EQ(f.fakes.workspace.opened.size(), 1u) << c.downloads;
            EXPECT_EQ(f.fakes.workspace.opened.front().toString().toStdString(), *c.opened);
        } else {
            EXPECT_TRUE(f.fakes.workspace.opened.empty()) << c.downloads;
        }
    }

    AuditorFixture f;
    vessik::VendorInfo vendor{.id = "acme", .name = "Acme", .managerName = "Acme Hub"};
    EXPECT_EQ(f.model.managerApplication(vendor), std::nullopt);
    f.fake.managerApplications["acme"] = "/Applications/Acme Hub.app";
    EXPECT_EQ(f.model.managerApplication(vendor), "/Applications/Acme Hub.app");
    f.model.openManagerApplication(vendor);
    EXPECT_EQ(f.fakes.workspace.launched,
              std::vector<std::filesystem::path>{"/Applications/Acme Hub.app"});
    vendor.managerName.reset(); // no name, no button
    EXPECT_EQ(f.model.managerApplication(vendor), std::nullopt);

    f.model.revealInFileManager("/Library/Audio/Plug-Ins/VST3/Echo.vst3");
    EXPECT_EQ(f.fakes.workspace.revealed,
              std::vector<std::filesystem::path>{"/Library/Audio/Plug-Ins/VST3/Echo.vst3"});
}

} // namespace
} // namespace bramlet
