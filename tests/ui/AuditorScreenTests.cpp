// The "Installed Plugins" screen on the offscreen platform, over the view model with fake
// backends: every state a user sees is saved as a picture under <build>/screenshots.
#include "app/auditor/AuditorHeaderBar.hpp"
#include "app/auditor/AuditorTable.hpp"
#include "app/auditor/AuditorUninstallSheet.hpp"
#include "app/auditor/PluginAuditorView.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/shell/ContentView.hpp"
#include "app/ui/ElidedLabel.hpp"
#include "app/ui/PillBadge.hpp"
#include "app/ui/Theme.hpp"

#include "tests/support/ui/AuditorScreenWindow.hpp"
#include "tests/support/ui/LayoutChecks.hpp"
#include "tests/support/ui/Screenshots.hpp"
#include "tests/support/ui/UiEvents.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace bramlet {
namespace {

using test::sampleLocation;
using test::samplePlugin;
using vessik::AuditedPlugin;
using vessik::BinaryArchitecture;
using vessik::InstallScope;
using vessik::PlugInFormat;

// Builds a small invented plug-in collection, then drives the auditor screen through clicks, key
// presses and direct model calls, and compares the widgets with the model afterwards. Most tests
// start from AuditorScreen, whose constructor has already answered the first scan. Background work
// waits in fake queues: a test runs the worker queue, then the main-thread queue, then settles the
// window, and only then reads the widgets. A prepared answer or failure goes into the fakes before
// the step that uses it. The long-path sheet test at the end repeats one layout check for several
// copy counts.
const std::string home = "/Users/tester/Library/Audio/Plug-Ins";

// The expectations below lean on these values: the counts on the chips, the order after each sort
// and the wording of the banners. Changing a vendor, format, architecture or size here means
// recounting them.
std::vector<AuditedPlugin> sampleList() {
    // Works on its own copy of the plug-in and returns it. The modified date falls 20 days after
    // the added one: 1709640000 + 86400 * 20 gives 1711368000.
    const auto dated = [](AuditedPlugin plugin, double unixSeconds, std::int64_t size) {
        plugin.dateAdded = vessik::Date::fromUnixSeconds(unixSeconds);
        plugin.dateModified = vessik::Date::fromUnixSeconds(unixSeconds + 86400 * 20);
        plugin.totalSizeBytes = size;
        return plugin;
    };
    AuditedPlugin synth = dated(samplePlugin("Kettle Synth"), 1709640000, 48'200'000);
    synth.vendorName = "Kettle Audio";
    synth.bundleID = "com.kettle.synth";
    synth.version = "1.0";
    synth.architecture = BinaryArchitecture::universal;
    synth.formats = {PlugInFormat::au, PlugInFormat::vst3, PlugInFormat::clap};
    // The synth has system copies only, so its uninstall goes through the worker queue. It also
    // keeps the signature state samplePlugin gave it, which lets the detail test start from an
    // unchecked plug-in.
    synth.locations = {sampleLocation(PlugInFormat::au, InstallScope::system,
                                      "/Library/Audio/Plug-Ins/Components/Kettle Synth.component"),
                       sampleLocation(PlugInFormat::vst3, InstallScope::system,
                                      "/Library/Audio/Plug-Ins/VST3/Kettle Synth.vst3"),
                       sampleLocation(PlugInFormat::clap, InstallScope::system,
                                      "/Library/Audio/Plug-Ins/CLAP/Kettle Synth.clap")};
    // The id is the key under which a test registers the manager's application in the fake.
    // Without such an entry the vendor still has its portal button, but no button to open the
    // manager.
    synth.vendor = vessik::VendorInfo{.id = "kettle",
                                      .name = "Kettle Audio",
                                      .downloadsURL = "https://kettle.example/downloads",
                                      .managerName = "Kettle Hub"};

    AuditedPlugin echo = dated(samplePlugin("Kettle Echo"), 1700000000, 12'400'000);
    echo.vendorName = "Kettle Audio";
    echo.bundleID = "com.kettle.echo";
    echo.version = "2.0";
    echo.architecture = BinaryArchitecture::appleSilicon;
    echo.formats = {PlugInFormat::au, PlugInFormat::vst3};
    // The flag and the text are set by hand and have to agree with the locations below, where the
    // AU is present in both the system and the user folder. This is the one plug-in behind the
    // "duplicates" count of 1.
    echo.hasShadowingDuplicate = true;
    echo.duplicateWarning = "AU installed in both /Library and ~/Library";
    echo.signatureStatus = vessik::SignatureStatus::signedNotarized;
    echo.signerName = "Developer ID Application: Kettle Audio (KETTLE1234)";
    // The order matters, as tests pick copies by position: the first is the system AU that is
    // revealed, the third is the user VST3 that is moved to the Trash.
    echo.locations = {
        sampleLocation(PlugInFormat::au, InstallScope::system,
                       "/Library/Audio/Plug-Ins/Components/Kettle Echo.component"),
        sampleLocation(PlugInFormat::au, InstallScope::user,
                       home + "/Components/Kettle Echo.component"),
        sampleLocation(PlugInFormat::vst3, InstallScope::user, home + "/VST3/Kettle Echo.vst3")};
    // Only the first two copies get a version and a size. The third stays without them so that the
    // detail panel can be checked for leaving those labels out.
    echo.locations[0].version = "2.0";
    echo.locations[0].sizeBytes = 6'200'000;
    echo.locations[1].version = "1.8";
    echo.locations[1].sizeBytes = 6'100'000;
    echo.vendor = synth.vendor;

    AuditedPlugin drums = dated(samplePlugin("Drum Rack 10"), 1600000000, 310'000'000);
    drums.vendorName = "Northwind";
    drums.version = "3.0";
    drums.architecture = BinaryArchitecture::intelOnly;
    drums.formats = {PlugInFormat::vst3, PlugInFormat::aax};
    // Not passed through dated, so it gets no dates or size here. Its formats also stay as
    // samplePlugin set them, and the expected AU count of 3 includes it beside the echo and the
    // synth.
    AuditedPlugin drums2 = samplePlugin("Drum Rack 2");
    drums2.vendorName = "Northwind";
    drums2.architecture = BinaryArchitecture::unknown;
    AuditedPlugin old = dated(samplePlugin("Vintage Comp"), 1500000000, 900'000);
    old.vendorName = "Old Gear";
    old.version = "0.9.1";
    old.architecture = BinaryArchitecture::intelOnly;
    old.formats = {PlugInFormat::vst2};
    // Deliberately not in name order: "Drum Rack 10" comes before "Drum Rack 2", so the order the
    // list test expects can come only from sorting.
    return {drums, drums2, echo, synth, old};
}

// The screen at its usual size with the first scan answered, and what its tests read of it.
struct AuditorScreen : test::AuditorScreenWindow {
    // Answers the first scan before the test body runs, so a test that needs the scanning state
    // has to use the base window instead.
    explicit AuditorScreen(std::vector<AuditedPlugin> plugins = sampleList())
        : AuditorScreenWindow(QSize(1000, 640), std::move(plugins)) {
        finishScan();
    }
    // A click on the column header's section, as the user makes it.
    void clickHeader(int section) {
        // The mouse event goes to the header's viewport, which is the widget that receives clicks
        // in a Qt scroll area. The section's viewport position already accounts for horizontal
        // scrolling, and half its size is added to hit the middle, away from the edges where a
        // press would start a resize.
        QHeaderView* header = view->table().horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            {header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
             header->height() / 2});
        settle();
    }
    // Gives -1 both when nothing is selected and when several rows are, so comparing it with a
    // valid row also proves that the selection is a single one.
    int selectedRow() {
        const QModelIndexList rows = view->table().selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }
    // Reads each chip's properties rather than its drawn title. The map is keyed by filter id, so
    // it compares equal whatever order the chips are found in, and a chip missing from the screen
    // shows up as a missing key.
    std::map<QString, qlonglong> chipCounts() {
        std::map<QString, qlonglong> counts;
        for (QAbstractButton* chip : view->findChildren<QAbstractButton*>("filterChip")) {
            counts[chip->property("filterId").toString()] = chip->property("count").toLongLong();
        }
        return counts;
    }
    // Returns null when no such child exists. The tests use this to check that a button or badge
    // is absent, not merely hidden.
    template <typename T> T* find(const char* name) { return view->findChild<T*>(name); }
    // A null name puts no condition on the object name, so this takes the first stacked widget
    // under the view. Its current page tells which state the screen is in: table, empty state or
    // scanning placeholder.
    QWidget* centre() { return find<QStackedWidget>(nullptr)->currentWidget(); }
    // The label must exist, since its text is read straight away. For a widget that may be absent,
    // use find and compare with null.
    QString shown(const char* label) { return find<QLabel>(label)->text(); }
};

TEST(AuditorScreen, TheListWithItsHeaderChipsAndTable) {
    AuditorScreen s;
    EXPECT_EQ(s.fake.scans, 1);
    EXPECT_EQ(s.centre()->objectName(), "pluginTable");
    EXPECT_EQ(s.shown("shownCount"), "5 of 5 plugins");
    // The menu, the direction arrow and the table rows are separate widgets fed by one sort order,
    // so the starting order is checked on each of them.
    EXPECT_EQ(s.find<QToolButton>("sortMenu")->text(), "Sort: Name");
    EXPECT_EQ(s.find<QToolButton>("sortDirection")->property("symbol"), "arrow.up");
    EXPECT_EQ(s.find<QPushButton>("verifySignatures")->text(), "Verify Signatures");
    EXPECT_FALSE(s.find<QWidget>("statusBanner")->isVisible());
    EXPECT_FALSE(s.find<QWidget>("detailPanel")->isVisible());
    // Names in the file manager's order: "Drum Rack 2" before "Drum Rack 10".
    const AuditorTableModel& rows = s.view->table().rows();
    EXPECT_EQ(rows.pluginIDAt(0), "Drum Rack 2");
    EXPECT_EQ(rows.pluginIDAt(1), "Drum Rack 10");
    // Chip counts; "All" and chips without plug-ins show no number.
    EXPECT_EQ(s.chipCounts(), (std::map<QString, qlonglong>{{"all", -1},
                                                            {"intel", 2},
                                                            {"duplicates", 1},
                                                            {"AU", 3},
                                                            {"VST3", 3},
                                                            {"VST2", 1},
                                                            {"AAX", 1},
                                                            {"CLAP", 1}}));
    test::saveScreenshot(s.window, "auditor-list");

    // Leaving the screen and coming back does not scan again.
    s.view->hide();
    s.view->show();
    // A new scan would wait in the "scan" worker queue, so an empty queue shows that showing the
    // view again asked for none.
    EXPECT_EQ(s.fakes.workers.pending("scan"), 0u);
}

TEST(AuditorScreen, HeaderClicksAndTheSortMenuStayInStep) {
    AuditorScreen s;
    QHeaderView* header = s.view->table().horizontalHeader();
    // "Size": the largest last when clicked (plain, forward); the menu follows.
    s.clickHeader(7);
    EXPECT_EQ(s.find<QToolButton>("sortMenu")->text(), "Sort: Size");
    EXPECT_EQ(header->sortIndicatorSection(), 7);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Row 4 is the last of the five. Drum Rack 10 has the largest size, 310'000'000 bytes, so it
    // ends an ascending order and, after the reversal below, starts the descending one.
    EXPECT_EQ(s.view->table().rows().pluginIDAt(4), "Drum Rack 10");
    // The direction button reverses the menu's option: the largest first.
    QTest::mouseClick(s.find<QToolButton>("sortDirection"), Qt::LeftButton);
    s.settle();
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(s.view->table().rows().pluginIDAt(0), "Drum Rack 10");
    EXPECT_EQ(s.find<QToolButton>("sortDirection")->toolTip(), "Descending — click to reverse");
    // The Version column has no menu option: the menu reads Name.
    s.clickHeader(2);
    EXPECT_EQ(s.find<QToolButton>("sortMenu")->text(), "Sort: Name");
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    // A column stops at its limits when dragged.
    header->resizeSection(2, 400);
    EXPECT_EQ(header->sectionSize(2), 110);
    header->resizeSection(7, 10);
    EXPECT_EQ(header->sectionSize(7), 65);
    // "Formats" does not sort.
    const auto before = s.model.sortOrder();
    s.clickHeader(3);
    EXPECT_EQ(s.model.sortOrder(), before);
    EXPECT_EQ(header->sortIndicatorSection(), 2);
}

// The table keeps showing the selected plug-in wherever a rescan or a new order puts it.
TEST(AuditorScreen, TheSelectionStaysOnItsPluginThroughARescanAndAResort) {
    AuditorScreen s;
    s.model.select("Kettle Echo");
    s.settle();
    const AuditorTableModel& rows = s.view->table().rows();
    ASSERT_EQ(s.selectedRow(), rows.rowOf("Kettle Echo"));

    // The rescan finds the list in another order and one plug-in above the echo gone: the echo
    // moves up a row.
    int before = rows.rowOf("Kettle Echo");
    // With Drum Rack 2 erased and the rest rotated by two, the scan answers synth, comp, Drum Rack
    // 10, echo. Sorted by name the echo lands in row 1 instead of row 2, so a selection kept by
    // row number would now point at the synth.
    std::vector<AuditedPlugin> rescanned = sampleList();
    std::erase_if(rescanned, [](const AuditedPlugin& p) { return p.name == "Drum Rack 2"; });
    std::rotate(rescanned.begin(), rescanned.begin() + 2, rescanned.end());
    s.fake.scanResults = {rescanned};
    s.model.refresh();
    s.finishScan();
    // Guards the test itself: if the row had not changed, the checks after it would pass even for
    // a selection that does not follow its plug-in.
    ASSERT_NE(rows.rowOf("Kettle Echo"), before);
    EXPECT_EQ(s.model.selectedPluginID(), "Kettle Echo");
    EXPECT_EQ(s.selectedRow(), rows.rowOf("Kettle Echo"));

    before = rows.rowOf("Kettle Echo");
    // Kettle Audio sorts before Northwind and Old Gear, which takes the echo from row 1 to row 0.
    s.clickHeader(1); // by vendor: the echo moves to the top
    ASSERT_NE(rows.rowOf("Kettle Echo"), before);
    EXPECT_EQ(s.selectedRow(), rows.rowOf("Kettle Echo"));
    EXPECT_EQ(s.model.selectedPluginID(), "Kettle Echo");
}

// A click selects its chip alone, drawn in the accent; the counts stay over every plug-in
// whatever the search.
TEST(AuditorScreen, AClickedChipAloneIsSelectedAndTheCountsIgnoreTheSearch) {
    AuditorScreen s;
    // Taken before the chip is clicked, so the comparison at the end covers the effect of the
    // filter as well as that of the search.
    const auto counts = s.chipCounts();
    QAbstractButton* intel = nullptr;
    for (QAbstractButton* chip : s.view->findChildren<QAbstractButton*>("filterChip")) {
        if (chip->property("filterId") == "intel") {
            intel = chip;
        }
    }
    ASSERT_NE(intel, nullptr);
    QTest::mouseClick(intel, Qt::LeftButton);
    s.settle();
    EXPECT_EQ(s.model.activeFilter(), AuditFilter::intelOnly());
    const QColor accent = Theme::color(Tint::accent);
    // What the window shows, as last drawn, rather than a fresh painting of each chip.
    const QImage onScreen = s.window.screen()->grabWindow(s.window.winId()).toImage();
    for (QAbstractButton* chip : s.view->findChildren<QAbstractButton*>("filterChip")) {
        const bool clicked = chip == intel;
        const QString id = chip->property("filterId").toString();
        EXPECT_EQ(chip->property("selected").toBool(), clicked) << id.toStdString();
        // The capsule's fill, above the title.
        const QColor fill =
            onScreen.pixelColor(chip->mapTo(&s.window, QPoint(chip->width() / 2, 2)));
        EXPECT_EQ(fill == accent, clicked) << id.toStdString() << " " << fill.name().toStdString();
    }

    // The chip is still active while the search is typed. Both Kettle plug-ins match the text but
    // neither is Intel only, so the two conditions together leave 0 of 5.
    QTest::keyClicks(s.find<QLineEdit>("searchText"), "kettle");
    s.settle();
    ASSERT_EQ(s.shown("shownCount"), "0 of 5 plugins");
    EXPECT_EQ(s.chipCounts(), counts);
}

TEST(AuditorScreen, ASearchWithNoMatchShowsTheEmptyStateUntilFiltersAreCleared) {
    AuditorScreen s;
    s.find<QAbstractButton>("filterChip")->parentWidget(); // chips exist
    QLineEdit* search = s.find<QLineEdit>("searchText");
    QTest::keyClicks(search, "zz top");
    s.settle();
    EXPECT_EQ(s.model.searchText(), "zz top");
    EXPECT_EQ(s.centre()->objectName(), "emptyState");
    EXPECT_EQ(s.shown("emptyHeadline"), "No Plugins Match Your Filter");
    EXPECT_TRUE(s.find<QPushButton>("clearFilters")->isVisible());
    EXPECT_EQ(s.shown("shownCount"), "0 of 5 plugins");
    // Verifying and exporting are off while no row is shown, but a rescan stays possible.
    EXPECT_FALSE(s.find<QPushButton>("verifySignatures")->isEnabled());
    EXPECT_FALSE(s.find<QToolButton>("exportMenu")->isEnabled());
    EXPECT_TRUE(s.find<QToolButton>("rescan")->isEnabled());
    test::saveScreenshot(s.window, "auditor-no-match");

    QTest::mouseClick(s.find<QPushButton>("clearFilters"), Qt::LeftButton);
    s.settle();
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(s.model.activeFilter(), AuditFilter::all());
    EXPECT_EQ(s.centre()->objectName(), "pluginTable");
}

TEST(AuditorScreen, NothingInstalledShowsTheScanningPlaceholderThenNoPlugins) {
    // Uses the base window because AuditorScreen would finish the scan in its constructor, and the
    // placeholder is on screen only until that happens.
    test::AuditorScreenWindow s(QSize(800, 400), {});
    s.settle();
    auto* centre = s.view->findChild<QStackedWidget*>();
    EXPECT_EQ(centre->currentWidget()->objectName(), "scanningPlaceholder");
    EXPECT_FALSE(s.view->findChild<QToolButton*>("rescan")->isEnabled());
    test::saveScreenshot(s.window, "auditor-scanning");
    s.finishScan();
    EXPECT_EQ(centre->currentWidget()->objectName(), "emptyState");
    EXPECT_EQ(s.view->findChild<QLabel*>("emptyHeadline")->text(), "No Audio Plugins Found");
    // The same empty page serves both cases, so the button has to be hidden when there is no
    // filter to clear. isVisibleTo asks about the button relative to the view, whether or not the
    // window itself is on screen.
    EXPECT_FALSE(s.view->findChild<QPushButton*>("clearFilters")->isVisibleTo(s.view));
}

TEST(AuditorScreen, TheDetailPanelShowsTheDuplicateWarningTheSignatureAndTheCopies) {
    AuditorScreen s;
    // Registered before the plug-in is selected, so that the panel finds the manager when it is
    // built. The key matches the vendor id in the sample data.
    s.fake.managerApplications["kettle"] = "/Applications/Kettle Hub.app";
    // Selects through the table, so this also covers the way from the view to the model. Other
    // tests select in the model and cover the opposite way.
    s.view->table().selectRow(s.view->table().rows().rowOf("Kettle Echo"));
    s.settle();
    EXPECT_EQ(s.model.selectedPluginID(), "Kettle Echo");
    ASSERT_TRUE(s.find<QWidget>("detailPanel")->isVisible());
    EXPECT_EQ(s.shown("detailVersion"), "2.0");
    EXPECT_EQ(s.find<QWidget>("signatureBadge")->property("symbol"), "checkmark.seal.fill");
    EXPECT_EQ(s.find<QWidget>("checkSignature"), nullptr);
    EXPECT_NE(s.find<QWidget>("duplicateWarning"), nullptr);
    EXPECT_EQ(s.find<QPushButton>("openManager")->text(), "Open Kettle Hub");
    EXPECT_EQ(s.view->findChildren<QWidget*>("locationRow").size(), 3);
    // The third copy has neither a version nor a size.
    EXPECT_EQ(s.view->findChildren<QLabel*>("locationVersion").size(), 2);
    EXPECT_EQ(s.view->findChildren<QLabel*>("locationSize").size(), 2);
    test::saveScreenshot(s.window, "auditor-detail");
    // The detail column of the smallest main window.
    s.window.resize(ContentView::minimumContentSize.width() - ContentView::sidebarIdealWidth - 1,
                    ContentView::minimumContentSize.height());
    s.settle();
    // The signer's name gives way, inside its capsule; the buttons keep their titles.
    auto* badge = s.find<PillBadge>("signatureBadge");
    // The resized layout may need more than one turn of the event loop to reach the badge, so the
    // check waits for the ellipsis instead of reading the text once.
    EXPECT_TRUE(test::turnEventLoopUntil([badge] { return badge->shownText().endsWith(u'…'); }))
        << badge->shownText().toStdString();
    EXPECT_TRUE(badge->shownText().startsWith("Developer ID"));
    for (const char* name : {"openManager", "vendorPortal", "uninstall"}) {
        auto* button = s.find<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        // A button at least as wide as its size hint has room for its whole title, so the narrow
        // panel has to take the space from the badge.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
    test::saveScreenshot(s.window, "auditor-detail-minimum-size");

    s.find<QPushButton>("vendorPortal")->click();
    EXPECT_EQ(s.fakes.workspace.opened,
              std::vector<QUrl>{QUrl("https://kettle.example/downloads")});
    // The first reveal button belongs to the first location, the system AU, whose path is expected
    // below.
    s.view->findChildren<QPushButton*>("revealInFinder").front()->click();
    EXPECT_EQ(s.fakes.workspace.revealed.front(),
              "/Library/Audio/Plug-Ins/Components/Kettle Echo.component");

    // A search that hides the plug-in keeps its panel.
    s.model.setSearchText("synth");
    s.settle();
    EXPECT_TRUE(s.find<QWidget>("detailPanel")->isVisible());

    // An unchecked plug-in offers the check; its result replaces the button by the badge.
    s.model.setSearchText("");
    s.model.select("Kettle Synth");
    s.settle();
    EXPECT_EQ(s.find<QWidget>("signatureBadge"), nullptr);
    EXPECT_EQ(s.find<QWidget>("duplicateWarning"), nullptr); // no warning, no line
    // The answer is stored under the path of the synth's first copy and has to be there before the
    // click, because the check looks it up when the worker queue runs.
    s.fake.signatures["/Library/Audio/Plug-Ins/Components/Kettle Synth.component"] = {
        vessik::SignatureStatus::signedNotarized, "Developer ID Application: Kettle Audio"};
    s.find<QPushButton>("checkSignature")->click();
    // The order is fixed: the worker makes the check, the main-thread queue then delivers its
    // result to the model, and settling lets the panel swap the button for the badge.
    s.fakes.workers.runAll("signatures");
    s.fakes.mainThread.runAll();
    s.settle();
    EXPECT_EQ(s.find<QWidget>("checkSignature"), nullptr);
    EXPECT_EQ(s.find<QWidget>("signatureBadge")->property("symbol"), "checkmark.seal.fill");
}

// What the desktop refuses is said in the banner, as the other failures are.
TEST(AuditorScreen, AFailedRevealOrVendorPortalShowsItsReason) {
    AuditorScreen s;
    s.model.select("Kettle Echo");
    s.settle();
    s.fakes.workspace.revealFailure = "no file manager answered";
    s.view->findChildren<QPushButton*>("revealInFinder").front()->click();
    s.settle();
    ASSERT_TRUE(s.find<QWidget>("statusBanner")->isVisible());
    EXPECT_TRUE(s.model.statusBannerIsError());
    EXPECT_EQ(s.model.statusBannerMessage(),
              "Could not show Kettle Echo.component in the Finder: no file manager answered");
    test::saveScreenshot(s.window, "auditor-reveal-failed");

    // The banner still shows the failed reveal at this point, so the check below also proves that
    // a later failure replaces the earlier message.
    s.fakes.workspace.openFailure = "no browser is set up";
    s.find<QPushButton>("vendorPortal")->click();
    s.settle();
    EXPECT_EQ(s.model.statusBannerMessage(),
              "Could not open https://kettle.example/downloads: no browser is set up");
}

TEST(AuditorScreen, VendorButtonsFollowTheVendorAndItsManager) {
    AuditorScreen s;
    s.model.select("Kettle Synth"); // a vendor whose manager is not installed
    s.settle();
    EXPECT_NE(s.find<QPushButton>("vendorPortal"), nullptr);
    EXPECT_EQ(s.find<QPushButton>("openManager"), nullptr);
    s.model.select("Vintage Comp"); // no vendor
    s.settle();
    EXPECT_EQ(s.find<QPushButton>("vendorPortal"), nullptr);
    EXPECT_EQ(s.find<QPushButton>("openManager"), nullptr);
}

TEST(AuditorScreen, WhileAnUninstallRunsItsButtonsAreDisabled) {
    AuditorScreen s;
    s.model.select("Kettle Synth");
    s.settle();
    s.model.requestUninstall("Kettle Synth");
    // confirmUninstall takes the request that requestUninstall left pending, so the two calls must
    // come in this order; the dereference relies on that request being there.
    s.model.confirmUninstall(*s.model.pendingUninstall());
    s.fakes.mainThread.runAll(); // the system copies wait for the runner
    s.settle();
    ASSERT_TRUE(s.model.isUninstalling());
    EXPECT_FALSE(s.find<QPushButton>("uninstall")->isEnabled());
    for (QPushButton* remove : s.view->findChildren<QPushButton*>("removeCopy")) {
        EXPECT_FALSE(remove->isEnabled());
    }
    // Until this queue runs the uninstall counts as running, which is what keeps the buttons
    // disabled above.
    s.fakes.workers.runAll("uninstall");
    s.fakes.mainThread.runAll();
    s.settle();
    EXPECT_TRUE(s.find<QPushButton>("uninstall")->isEnabled());
    EXPECT_EQ(s.shown("bannerMessage"), "Moved 1 system plugin bundle to backup.");
}

TEST(AuditorScreen, TheUninstallSheetNamesTheCopiesAndConfirmsWithItsDefaultButton) {
    AuditorScreen s;
    s.model.select("Kettle Echo");
    s.settle();
    s.find<QPushButton>("uninstall")->click();
    s.settle();
    auto* sheet = s.view->findChild<AuditorUninstallSheet*>("uninstallSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel*>("sheetTitle")->text(), "Uninstall Kettle Echo?");
    EXPECT_EQ(sheet->findChild<QLabel*>("sheetCount")->text(),
              "The following 3 plugin bundles will be removed:");
    // One note for each copy, matching the three locations of the echo.
    EXPECT_EQ(sheet->findChildren<QWidget*>("sheetNote").size(), 3);
    auto* confirm = sheet->findChild<QPushButton*>("sheetConfirm");
    EXPECT_EQ(confirm->text(), "Authenticate && Remove"); // "&" escaped, not a mnemonic
    EXPECT_TRUE(confirm->isDefault());
    test::saveScreenshot(*sheet, "auditor-uninstall-sheet");

    // Escape closes it and clears the request.
    QTest::keyClick(sheet, Qt::Key_Escape);
    s.settle();
    EXPECT_FALSE(s.model.pendingUninstall());

    // One user copy: "Move to Trash", confirmed with Return.
    s.view->findChildren<QPushButton*>("removeCopy")[2]->click();
    s.settle();
    // Looked up again, since the sheet found earlier belonged to the request that Escape ended.
    sheet = s.view->findChild<AuditorUninstallSheet*>("uninstallSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("sheetTitle")->text(),
              "Uninstall Kettle Echo (VST3 in ~/Library)?");
    EXPECT_EQ(sheet->findChild<QPushButton*>("sheetConfirm")->text(), "Move to Trash");
    QTest::keyClick(sheet, Qt::Key_Return);
    s.fakes.mainThread.runAll();
    s.settle();
    // The comparison is with the whole list, so it also shows that the other two copies were left
    // alone and that the cancelled request moved nothing.
    EXPECT_EQ(s.fakes.workspace.trashed,
              std::vector<std::filesystem::path>{home + "/VST3/Kettle Echo.vst3"});
    EXPECT_FALSE(s.model.pendingUninstall());
}

TEST(AuditorScreen, TheStatusBannerShowsTheOutcomeUntilClosed) {
    AuditorScreen s;
    // The echo has two user copies and only the VST3 is refused. The AU still goes to the Trash,
    // so the banner has to report a success and a failure in one message.
    s.fakes.workspace.trashFailures[home + "/VST3/Kettle Echo.vst3"] = "Operation not permitted";
    s.model.requestUninstall("Kettle Echo");
    s.model.confirmUninstall(*s.model.pendingUninstall());
    s.fakes.mainThread.runAll();
    s.settle();
    ASSERT_TRUE(s.find<QWidget>("statusBanner")->isVisible());
    EXPECT_EQ(s.shown("bannerMessage"),
              "Moved 1 user copy to Trash. Could not move Kettle Echo.vst3 to Trash: Operation not "
              "permitted");
    // One failed copy is enough for the warning symbol, even though another copy was moved.
    EXPECT_EQ(s.find<QLabel>("bannerSymbol")->property("symbol"), "exclamationmark.triangle.fill");
    // The list stays on screen during the rescan that follows.
    EXPECT_EQ(s.centre()->objectName(), "pluginTable");
    test::saveScreenshot(s.window, "auditor-banner");

    s.find<QToolButton>("dismissBanner")->click();
    s.settle();
    EXPECT_FALSE(s.find<QWidget>("statusBanner")->isVisible());
}

// One plug-in with `count` copies under paths of about 120 characters.
AuditedPlugin pluginWithLongPaths(std::size_t count) {
    AuditedPlugin plugin = samplePlugin("Kettle Complete");
    // Drops whatever locations samplePlugin supplied, so the plug-in has exactly the requested
    // number of copies.
    plugin.locations.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const auto format = i % 2 == 0 ? PlugInFormat::vst3 : PlugInFormat::au;
        const std::string folder = i % 3 == 2 ? home + "/VST3/" : "/Library/Audio/Plug-Ins/VST3/";
        plugin.locations.push_back(
            sampleLocation(format, i % 3 == 2 ? InstallScope::user : InstallScope::system,
                           folder + "Kettle Audio Complete Production Suite Universal Edition " +
                               std::to_string(i + 1) + " for macOS (Full Installer).vst3"));
    }
    return plugin;
}

// The parameter is the number of copies the sheet has to list.
class UninstallSheetLayout : public ::testing::TestWithParam<std::size_t> {};

TEST_P(UninstallSheetLayout, ListsEveryCopyWholeOneUnderTheOther) {
    AuditorScreen s({pluginWithLongPaths(GetParam())});
    s.model.requestUninstall("Kettle Complete");
    s.settle();
    auto* sheet = s.view->findChild<AuditorUninstallSheet*>("uninstallSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(test::turnEventLoopUntil([sheet] { return sheet->isVisible(); }));
    // The sheet can be visible before its pending layout and resize events are handled, and the
    // geometry checks below would then measure unfinished positions.
    QApplication::processEvents();
    EXPECT_THAT(test::cutTexts(*sheet), ::testing::IsEmpty());
    EXPECT_THAT(test::overlappingTexts(*sheet), ::testing::IsEmpty());
    EXPECT_THAT(test::partsOutside(*sheet, *sheet), ::testing::IsEmpty());
    const QList<ElidedLabel*> found = sheet->findChildren<ElidedLabel*>("sheetPath");
    const std::vector<ElidedLabel*> paths(found.begin(), found.end());
    // Must hold before the loop, which compares each path with the one before it and would pass
    // without checking anything if no labels were found.
    ASSERT_EQ(paths.size(), GetParam());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // A path that gives way is whole in its tooltip.
        if (paths[i]->text() != paths[i]->fullText()) {
            EXPECT_EQ(paths[i]->toolTip().toStdString(), paths[i]->fullText().toStdString()) << i;
        }
        if (i > 0) {
            // Both points are mapped to the sheet, since labels in different rows may have
            // different parents. The top of a path has to be at or below the bottom of the
            // previous one: if that one starts at 40 and is 16 high, this one may start at 56 but
            // not at 55.
            EXPECT_GE(paths[i]->mapTo(sheet, QPoint(0, 0)).y(),
                      paths[i - 1]->mapTo(sheet, QPoint(0, paths[i - 1]->height())).y())
                << i;
        }
    }
    // The count is part of the file name, so the runs do not overwrite each other's pictures.
    test::saveScreenshot(*sheet,
                         "auditor-uninstall-sheet-" + std::to_string(GetParam()) + "-long-paths");
}

// Covers a single copy, the smallest list and a long one. The generator names the runs 1Copies,
// 2Copies and 12Copies; GoogleTest requires these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Copies, UninstallSheetLayout, ::testing::Values(1, 2, 12),
                         [](const auto& info) { return std::to_string(info.param) + "Copies"; });

} // namespace
} // namespace bramlet
