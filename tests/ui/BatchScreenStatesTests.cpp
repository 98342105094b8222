// The batch screen before a run: empty, scanning, a failed scan and a preview that needs
// attention, with the formats bar.
#include "app/batch/PlanRowWidget.hpp"
#include "app/shell/ContentView.hpp"
#include "app/ui/FormatPill.hpp"
#include "app/ui/PillBadge.hpp"

#include "tests/support/app/PublishedForTests.hpp"
#include "tests/ui/BatchScreenFixture.hpp"
#include "tests/ui/BatchScreenSamples.hpp"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>

namespace bramlet::test {
namespace {

using vessik::PlugInFormat;

// With nothing queued, the screen shows its resting state: the hint, the invitation page and
// controls that mostly cannot act yet. Later tests start from here, so what is hidden or disabled
// here is what a scan has to turn on.
TEST_F(BatchScreenTest, EmptyInvitesADropAndOffersOnlyWhatCanWork) {
    EXPECT_EQ(textOf("addInputsButton"), "Add Installers…");
    EXPECT_EQ(symbolOf(find("addInputsButton")), "plus.rectangle.on.folder");
    EXPECT_TRUE(shows("dropHint"));
    EXPECT_EQ(textOf("dropHint"), "Drop installers, plugins, or folders anywhere in this window");
    // The name is streamed into the failure message, since every widget in the list shares one
    // check and the line alone would not tell which of them was visible.
    for (const char* hidden : {"inputSummary", "rescanButton", "clearQueueButton",
                               "skipFlaggedToggle", "logDrawer", "scanErrorBox"}) {
        EXPECT_FALSE(shows(hidden)) << hidden;
    }
    EXPECT_TRUE(shows("skipUpToDateToggle"));
    EXPECT_TRUE(find<QCheckBox>("skipUpToDateToggle")->isChecked());
    EXPECT_TRUE(enabled("logButton"));
    // Nothing is logged and no preview exists, so there is nothing to report yet. One log line is
    // enough to change this, as the scanning test shows.
    EXPECT_FALSE(enabled("exportReportButton"));
    EXPECT_EQ(textOf("actionButton"), "Install (0)");
    EXPECT_EQ(symbolOf(find("actionButton")), "arrow.down.circle.fill");
    EXPECT_FALSE(enabled("actionButton"));
    // The main area is a stack of pages, so comparing the current page with a named widget tells
    // which state is on. The other tests find scanningState and previewScroll in the same place.
    EXPECT_EQ(find<QStackedWidget>("mainArea")->currentWidget(), find("emptyState"));
    EXPECT_EQ(symbolOf(find("emptyStateSymbol")), "shippingbox.and.arrow.backward");
    EXPECT_EQ(findAll("assurance").size(), 3u);
    // The button is offered only once a format has been turned off; here they are all still on.
    EXPECT_FALSE(shows("selectAllFormatsButton"));
    // There is room for the hint and for every line of the invitation.
    EXPECT_TRUE(showsWholeText("dropHint"));
    EXPECT_TRUE(showsWholeText("emptyStateDetail"));
    shot("batch-empty");

    // The chooser is the view model's: files and folders, bundles as items.
    click("chooseInputsButton");
    // This has to stop the test when it fails, because the next two lines read element 0 of the
    // list.
    ASSERT_EQ(fakes.panels.openRequests.size(), 1u);
    EXPECT_TRUE(fakes.panels.openRequests[0].canChooseDirectories);
    EXPECT_FALSE(fakes.panels.openRequests[0].treatsFilePackagesAsDirectories);
}

// The scan is held half way. The worker part runs to its end, but what it posts to the main thread
// is handed over one piece at a time, so the screen can be checked while the preview is ready and
// not yet delivered.
TEST_F(BatchScreenTest, ScanningShowsTheNewestLineAndHoldsTheQueueButtons) {
    // The last log line holds only spaces. It arrives like the others, but the detail text checked
    // below still shows "Checking signature of Synth.pkg", so a blank line does not replace the
    // newest readable one.
    previews->willAnswer(FakePreviewBuilder::returning(
        cleanPreview(), {"Expanding Synth Bundle.dmg", "Checking signature of Synth.pkg", "  "}));
    model->addInputs({fileUrl("/Users/me/Downloads/Synth Bundle.dmg")}, false);
    // This runs the scan on the fake worker queue. Three log lines then wait on the main thread,
    // so exactly three runOne calls follow; a fourth would deliver the result and end the scanning
    // state.
    fakes.workers.runAll("scan");
    // The log lines arrive; the result waits in the queue behind them.
    fakes.mainThread.runOne();
    fakes.mainThread.runOne();
    fakes.mainThread.runOne();
    settle();

    // The checks below mean nothing if the result has already arrived, so the test stops here in
    // that case.
    ASSERT_TRUE(model->isScanning());
    EXPECT_EQ(find<QStackedWidget>("mainArea")->currentWidget(), find("scanningState"));
    EXPECT_EQ(textOf("scanningHeadline"), "Inspecting installers and verifying signatures…");
    EXPECT_EQ(textOf("scanningDetail"), "Checking signature of Synth.pkg");
    EXPECT_EQ(textOf("addInputsButton"), "Add More…");
    EXPECT_TRUE(shows("inputSummary"));
    EXPECT_EQ(find("inputSummary")->toolTip(), "/Users/me/Downloads/Synth Bundle.dmg");
    EXPECT_TRUE(shows("rescanButton"));
    // Rescan stays visible but disabled: the queue has an input, yet it may not be changed or
    // scanned again while this scan runs.
    EXPECT_FALSE(enabled("rescanButton"));
    EXPECT_FALSE(enabled("clearQueueButton"));
    EXPECT_FALSE(shows("dropHint"));
    // A log line is enough to report.
    EXPECT_TRUE(enabled("exportReportButton"));
    EXPECT_FALSE(enabled("actionButton"));
    shot("batch-scanning");

    // The result is still queued, and delivering it must undo the hold: the preview page comes up,
    // Rescan works again and the two plans of the clean preview are counted on the install button.
    fakes.mainThread.runAll();
    settle();
    EXPECT_EQ(find<QStackedWidget>("mainArea")->currentWidget(), find("previewScroll"));
    EXPECT_TRUE(enabled("rescanButton"));
    EXPECT_EQ(textOf("actionButton"), "Install (2)");
    EXPECT_TRUE(enabled("actionButton"));
}

TEST_F(BatchScreenTest, AFailedScanShowsItsErrorInTheEmptyState) {
    // The text given here is what the error label must show word for word, with no prefix or
    // shortening added on the way through the model.
    previews->willAnswer(FakePreviewBuilder::failing(
        "Synth Bundle.dmg could not be attached (hdiutil failed (1) — corrupt image)."));
    model->addInputs({fileUrl("/Users/me/Downloads/Synth Bundle.dmg")}, false);
    fakes.workers.runAll("scan");
    fakes.mainThread.runAll();
    settle();

    // A failure leaves no preview to show, so the stack returns to the page used before any scan,
    // now with the error box on it.
    EXPECT_EQ(find<QStackedWidget>("mainArea")->currentWidget(), find("emptyState"));
    EXPECT_TRUE(shows("scanErrorBox"));
    EXPECT_EQ(find<SymbolTextLabel>("scanError")->text(),
              "Synth Bundle.dmg could not be attached (hdiutil failed (1) — corrupt image).");
    EXPECT_EQ(symbolOf(find("scanError")), "exclamationmark.triangle.fill");
    EXPECT_FALSE(enabled("actionButton"));
    EXPECT_TRUE(showsWholeText("inputSummary"));
    EXPECT_TRUE(showsWholeText("scanError"));
    shot("batch-scan-failed");

    // An error longer than the label's width wraps, and every line of it shows.
    previews->willAnswer(FakePreviewBuilder::failing(
        "Synth Bundle.dmg could not be attached (hdiutil failed (1) — corrupt image). The "
        "checksum of the disk image does not match its contents; download it again from the "
        "vendor and add the new copy to the queue."));
    // The input is still queued after the failure, so only the builder's answer changes and rescan
    // goes over the same queue again.
    model->rescan();
    fakes.workers.runAll("scan");
    fakes.mainThread.runAll();
    settle();
    ASSERT_TRUE(shows("scanErrorBox"));
    EXPECT_TRUE(showsWholeText("scanError"));
    // The limit comes from the label's own font, so it holds whatever font is in use. A height
    // above two lines means the text took at least a third, which a label that cut the message
    // short would not reach.
    EXPECT_GT(find<SymbolTextLabel>("scanError")->textLabel()->height(),
              2 * find<SymbolTextLabel>("scanError")->textLabel()->fontMetrics().height());
    shot("batch-scan-failed-long-error");
}

// One preview carries many conditions at once: an update, a new plugin, an up-to-date plan,
// flagged items, set-aside uninstallers, an unchecked format and too little disk space. The
// toggles are clicked last because the earlier checks depend on their starting positions.
TEST_F(BatchScreenTest, APreviewThatNeedsAttention) {
    scanTo(attentionPreview(), {"Scanned 2 items."},
           {"/Users/me/Downloads/Synth Bundle.dmg", "/Users/me/Downloads/Drum Machine.component"});
    // Allowing a name calls for another scan, so finishScan follows with the same preview. The
    // name is kept in lower case: "Zap Remover.pkg" comes back as "zap remover.pkg" in the allowed
    // row checked further down.
    model->toggleAllowedName("Zap Remover.pkg");
    finishScan(attentionPreview());

    EXPECT_EQ(textOf("inputSummary"), "2 items queued");
    // The summary only has room for a count, so the tooltip lists the full paths, one to a line in
    // the order they were added.
    EXPECT_EQ(find("inputSummary")->toolTip(),
              "/Users/me/Downloads/Synth Bundle.dmg\n/Users/me/Downloads/Drum Machine.component");
    // Flagged items block installing until "Skip Flagged" is on.
    EXPECT_TRUE(shows("skipFlaggedToggle"));
    // The number counts selected plans and does not depend on whether installing is allowed. Of
    // three plans one is up to date and skipped, which leaves 2 even while the button is disabled.
    EXPECT_EQ(textOf("actionButton"), "Install (2)");
    EXPECT_FALSE(enabled("actionButton"));
    EXPECT_TRUE(shows("flaggedNotice"));

    // Tiles.
    const auto tile = [&](const char* name, const char* part) {
        // Every tile uses the same names for its parts, so the search has to start at the tile; a
        // search from the window could return the value of another one.
        return find(name)->findChild<QLabel*>(part)->text();
    };
    EXPECT_EQ(tile("readyToInstallTile", "tileValue"), "2");
    EXPECT_EQ(tile("readyToInstallTile", "tileCaption"), "1 up-to-date skipped");
    EXPECT_EQ(tile("pluginsToVerifyTile", "tileValue"), "3");
    EXPECT_EQ(tile("needsAttentionTile", "tileValue"), "2");
    EXPECT_EQ(tile("needsAttentionTile", "tileCaption"), "review required");
    // The tint is stored on the label as a property holding the enum's number, so the expected
    // value is cast to int for the comparison.
    EXPECT_EQ(find("needsAttentionTile")->findChild<QLabel*>("tileValue")->property("tint"),
              static_cast<int>(Tint::orange));
    // The value is the estimated need and the caption what is free. 1.5 GB alone would fit into
    // 2.0 GB, but with 2.0 GB kept spare the need is 3.5 GB, so the tile turns red and the warning
    // below appears.
    EXPECT_EQ(tile("diskSpaceTile", "tileValue"), "1.5 GB");
    EXPECT_EQ(tile("diskSpaceTile", "tileCaption"), "2.0 GB free");
    EXPECT_EQ(find("diskSpaceTile")->findChild<QLabel*>("tileValue")->property("tint"),
              static_cast<int>(Tint::red));

    // Notices.
    EXPECT_TRUE(shows("lowDiskWarning"));
    EXPECT_EQ(symbolOf(find("lowDiskWarning")->findChild<SymbolTextLabel*>()),
              "externaldrive.badge.exclamationmark");
    EXPECT_EQ(find("lowDiskWarning")->findChild<SymbolTextLabel*>()->text(),
              "Low startup disk space — estimated install needs up to 1.5 GB plus 2.0 GB spare, "
              "and 2.0 GB is free.");

    // The queue: the up-to-date plan dimmed and skipped, the others with their status.
    EXPECT_EQ(textOf("installQueueHeadline"), "Install Queue (2 of 3 selected)");
    const auto rows = findAll<PlanRowWidget>("planRow");
    // The rows are read by index from here on, so a wrong count must end the test. Their order is
    // that of the plans: update, new, up to date.
    ASSERT_EQ(rows.size(), 3u);
    const auto badge = [](QWidget* row) { return row->findChild<PillBadge*>("planBadge"); };
    EXPECT_EQ(badge(rows[0])->text(), "Update");
    EXPECT_EQ(symbolOf(badge(rows[0])), "arrow.up.circle.fill");
    EXPECT_EQ(badge(rows[1])->text(), "New");
    EXPECT_EQ(badge(rows[2])->text(), "Skipped");
    EXPECT_EQ(symbolOf(badge(rows[2])), "forward.fill");
    // The row publishes its opacity as a property. Only the skipped plan is dimmed; the update in
    // row 0 stays at full strength.
    EXPECT_DOUBLE_EQ(rows[2]->property("opacity").toDouble(), 0.65);
    EXPECT_DOUBLE_EQ(rows[0]->property("opacity").toDouble(), 1.0);

    // The labels are gathered in child order and compared as a whole, so a missing, extra or
    // swapped line fails too. The third target is unchecked and therefore keeps 2.0 although the
    // package has 2.1.0.
    std::vector<QString> lines;
    for (auto* label : rows[0]->findChildren<QLabel*>("targetLine")) {
        lines.push_back(label->text());
    }
    EXPECT_EQ(lines, (std::vector<QString>{"2.0 → 2.1.0", "2.0 → 2.1.0",
                                           "stays at 2.0 (unchecked; pkg has 2.1.0)"}));
    const auto options = rows[0]->findChildren<QLabel*>("installerOption");
    ASSERT_EQ(options.size(), 3u);
    // The label exists for this target as well and is merely hidden, so visibility has to be
    // asked, not presence. isVisibleTo answers relative to the window and so does not depend on
    // the window itself being on screen.
    EXPECT_FALSE(options[0]->isVisibleTo(window.get()));
    EXPECT_TRUE(options[1]->isVisibleTo(window.get()));
    EXPECT_EQ(options[1]->text(), "(installer option)");
    std::vector<QString> pills;
    for (auto* pill : rows[0]->findChildren<FormatPill*>("formatPill")) {
        pills.push_back(pill->text());
    }
    EXPECT_EQ(pills, (std::vector<QString>{"VST3", "AU"}));
    EXPECT_EQ(rows[0]->findChild<QLabel*>("planNote")->text(),
              "The installer also adds a manager application.");
    EXPECT_EQ(rows[1]->findChild<PillBadge*>("dragCopyPill")->text(), "Drag-Copy");
    EXPECT_EQ(symbolOf(rows[1]->findChild<PillBadge*>("restartPill")), "arrow.counterclockwise");
    // Unlike the option labels, this pill is not created at all for a plan that does not need it,
    // so the lookup must find nothing.
    EXPECT_EQ(rows[0]->findChild<PillBadge*>("dragCopyPill"), nullptr);

    // Attention lists.
    EXPECT_EQ(textOf("flaggedSectionHeadline"), "Needs Attention (2)");
    const auto flaggedBadges = find("flaggedSection")->findChildren<PillBadge*>("flaggedBadge");
    ASSERT_EQ(flaggedBadges.size(), 2u);
    EXPECT_EQ(flaggedBadges[0]->text(), "Downgrade");
    EXPECT_EQ(flaggedBadges[1]->text(), "Flagged");
    EXPECT_TRUE(shows("uninstallerSection"));
    EXPECT_EQ(find("uninstallerSection")
                  ->findChild<QWidget*>("skippedUninstallerRow")
                  ->findChild<QLabel*>("uninstallerName")
                  ->text(),
              "Uninstall Synth.pkg");
    EXPECT_EQ(find("uninstallerSection")
                  ->findChild<QWidget*>("allowedRow")
                  ->findChild<QLabel*>("uninstallerName")
                  ->text(),
              "zap remover.pkg");
    EXPECT_EQ(textOf("findingsSectionHeadline"), "Formats Left Unchecked by Installers (1)");
    EXPECT_EQ(symbolOf(find("findingLine")), "info.circle.fill");
    // Only the part that states the consequence is checked, which leaves the rest of the sentence
    // free to change.
    EXPECT_TRUE(find<SymbolTextLabel>("findingLine")->text().contains("will be skipped"));
    EXPECT_EQ(textOf("notHandled"), "Not handled: Read Me.pdf, notes.txt");
    // Only a preview has been made so far, so nothing that belongs to a run may be visible.
    EXPECT_FALSE(shows("installProgress"));
    EXPECT_FALSE(shows("runSummary"));
    shot("batch-preview-attention");

    // "Skip Flagged" frees the install button at once, without a scan.
    click("skipFlaggedToggle");
    EXPECT_TRUE(model->skipFlagged());
    EXPECT_FALSE(shows("flaggedNotice"));
    EXPECT_TRUE(enabled("actionButton"));
    EXPECT_FALSE(model->isScanning());

    // "Skip Up-to-Date" off: the up-to-date plan counts and is no longer dimmed.
    click("skipUpToDateToggle");
    EXPECT_EQ(textOf("installQueueHeadline"), "Install Queue (3 of 3 selected)");
    EXPECT_EQ(textOf("actionButton"), "Install (3)");
    // The rows are looked up again instead of taken from the earlier list, because a rebuild
    // replaces row widgets and the old pointers could then refer to deleted ones.
    EXPECT_EQ(badge(findAll<PlanRowWidget>("planRow")[2])->text(), "Up to Date");
    EXPECT_EQ(symbolOf(badge(findAll<PlanRowWidget>("planRow")[2])), "checkmark");
    EXPECT_DOUBLE_EQ(findAll<PlanRowWidget>("planRow")[2]->property("opacity").toDouble(), 1.0);
    shot("batch-preview-up-to-date-included");
}

// Four plans, one of them ready: the caption must add up the two up-to-date plans, name the
// unchecked one separately and join both counts, while the headline still counts all four.
TEST_F(BatchScreenTest, TheReadyTileNamesWhatItSkips) {
    auto preview = cleanPreview(1);
    preview.plans.push_back(upToDatePlan("Reverb"));
    preview.plans.push_back(upToDatePlan("Delay"));
    preview.plans.push_back(deselectedPlan("Chorus"));
    scanTo(preview);
    EXPECT_EQ(find("readyToInstallTile")->findChild<QLabel*>("tileValue")->text(), "1");
    EXPECT_EQ(find("readyToInstallTile")->findChild<QLabel*>("tileCaption")->text(),
              "2 up-to-date, 1 unchecked format skipped");
    EXPECT_EQ(textOf("installQueueHeadline"), "Install Queue (1 of 4 selected)");
    shot("batch-preview-skip-summary");
}

TEST_F(BatchScreenTest, TheLogDrawerOpensEmptyBeforeAnythingIsLogged) {
    ASSERT_TRUE(model->liveLogLines().empty());
    click("logButton");
    EXPECT_TRUE(shows("logDrawer"));
    EXPECT_TRUE(find<QPlainTextEdit>("logText")->toPlainText().isEmpty());
    // Opening the drawer adds nothing to report, so export stays off.
    EXPECT_FALSE(enabled("exportReportButton"));
    shot("batch-log-drawer-empty");
}

TEST_F(BatchScreenTest, AllowingAnUninstallerRescansAndRemovingTheAllowDoesToo) {
    scanTo(attentionPreview());
    click("allowAndRescanButton");
    // The row shows "Uninstall Synth.pkg", but the model stores the name in lower case, so the
    // comparison must use that form.
    EXPECT_EQ(model->allowedNames(), std::set<std::string>{"uninstall synth.pkg"});
    EXPECT_TRUE(model->isScanning());

    // The next preview no longer sets it aside; the section keeps its Allowed row.
    auto next = attentionPreview();
    // The fake builder does not apply the allow itself. Emptying this list plays the part of a
    // scan that respected it.
    next.skippedUninstallers.clear();
    finishScan(next);
    EXPECT_TRUE(shows("uninstallerSection"));
    EXPECT_EQ(findAll("skippedUninstallerRow").size(), 0u);
    ASSERT_EQ(findAll("allowedRow").size(), 1u);
    EXPECT_EQ(find("allowedRow")->findChild<PillBadge*>("uninstallerPill")->text(), "Allowed");
    shot("batch-preview-allowed-uninstaller");

    click("removeAllowButton");
    EXPECT_TRUE(model->allowedNames().empty());
    // The second scan is left unfinished on purpose: the test only needs to know that removing the
    // allow started one.
    EXPECT_TRUE(model->isScanning());
}

// The formats go off one at a time, because the button and the warning have different triggers:
// Select All appears with the first format turned off, the warning only when the last one is gone.
TEST_F(BatchScreenTest, FormatsBarSelectAllAndTheWarningWhenNoneIsOn) {
    scanTo(cleanPreview());
    auto* au = find<QCheckBox>("formatToggle.AU");
    ASSERT_NE(au, nullptr);
    EXPECT_EQ(au->text(), "AU");
    EXPECT_TRUE(au->toolTip().startsWith("Checked formats follow vendor defaults"));
    EXPECT_FALSE(shows("selectAllFormatsButton"));

    click("formatToggle.AU");
    EXPECT_FALSE(model->enabledFormats().contains(PlugInFormat::au));
    EXPECT_TRUE(shows("selectAllFormatsButton"));
    EXPECT_FALSE(shows("noFormatsWarning"));
    // The preview is delivered after each click, so the next format is toggled on a settled
    // screen.
    finishScan(cleanPreview());

    for (const char* name :
         {"formatToggle.VST3", "formatToggle.VST2", "formatToggle.AAX", "formatToggle.CLAP"}) {
        click(name);
        finishScan(cleanPreview());
    }
    EXPECT_TRUE(model->enabledFormats().empty());
    EXPECT_TRUE(shows("noFormatsWarning"));
    EXPECT_EQ(find<SymbolTextLabel>("noFormatsWarning")->text(), "No formats selected");
    EXPECT_EQ(symbolOf(find("noFormatsWarning")), "exclamationmark.triangle.fill");
    // The symbol sits beside its text, on the row's middle like the checkboxes.
    auto* warning = find<SymbolTextLabel>("noFormatsWarning");
    auto* mark = warning->findChild<QLabel*>("symbol");
    // The parts have different parents, so their own coordinates cannot be compared. Each centre
    // is mapped into the window first, and only its height matters here.
    const auto middle = [this](const QWidget* part, const QRect& area) {
        return part->mapTo(window.get(), area.center()).y();
    };
    // One pixel of difference is allowed, since the centre of a rectangle is rounded to whole
    // pixels and the parts may have odd or even heights.
    EXPECT_NEAR(middle(mark, mark->contentsRect()),
                middle(warning->textLabel(), warning->textLabel()->rect()), 1);
    EXPECT_NEAR(middle(warning->textLabel(), warning->textLabel()->rect()),
                middle(find("formatToggle.AU"), find("formatToggle.AU")->rect()), 1);
    EXPECT_EQ(textOf("actionButton"), "Install (0)");
    EXPECT_FALSE(enabled("actionButton"));
    // With no format on, both plans stay listed and merely lose their selection.
    EXPECT_EQ(textOf("installQueueHeadline"), "Install Queue (0 of 2 selected)");
    shot("batch-formats-none-selected");

    // The count is taken just before the click so that the check below can prove that turning five
    // formats on at once costs one scan, not one for each format.
    const auto scansBefore = previews->calls().size();
    click("selectAllFormatsButton");
    EXPECT_EQ(model->enabledFormats().size(), 5u);
    EXPECT_TRUE(model->isScanning());
    finishScan(cleanPreview());
    EXPECT_EQ(previews->calls().size(), scansBefore + 1);
    EXPECT_FALSE(shows("selectAllFormatsButton"));
    EXPECT_FALSE(shows("noFormatsWarning"));
}

TEST_F(BatchScreenTest, APreviewFitsTheDetailColumnOfTheSmallestMainWindow) {
    scanTo(attentionPreview(), {},
           {"/Users/me/Downloads/Synth Bundle.dmg", "/Users/me/Downloads/Drum Machine.component"});
    // Flagged items bring this extra control into the header. Without it the header would be
    // narrower and the width checks below would prove less.
    ASSERT_TRUE(shows("skipFlaggedToggle"));
    const int detailWidth =
        ContentView::minimumContentSize.width() - ContentView::sidebarIdealWidth - 1;
    // This is checked before the resize, because a view that needs more width than the column
    // offers could not be laid out properly in it.
    EXPECT_LE(view->minimumSizeHint().width(), detailWidth);
    window->resize(detailWidth, ContentView::minimumContentSize.height());
    settle();
    // The queue summary gives way; every control of the header keeps its whole title.
    for (const char* name : {"addInputsButton", "skipUpToDateToggle", "skipFlaggedToggle",
                             "logButton", "exportReportButton", "actionButton"}) {
        // A button or checkbox narrower than its size hint would have to cut its title.
        EXPECT_GE(find(name)->width(), find(name)->sizeHint().width()) << name;
    }
    shot("batch-preview-minimum-size");
}

TEST_F(BatchScreenTest, ALogLineLeavesThePlanRowsInPlace) {
    scanTo(cleanPreview(3));
    // A QPointer becomes null when its widget is deleted, so the same list can prove first that
    // the rows survived and later that they are gone.
    std::vector<QPointer<PlanRowWidget>> rows;
    for (auto* row : findAll<PlanRowWidget>("planRow")) {
        rows.emplace_back(row);
    }
    // The log is changed directly, without a scan, so that nothing else on the screen has a reason
    // to rebuild.
    PublishedForTests::modify(model->liveLogLines,
                              [](auto& lines) { lines.push_back("one more line"); });
    settle();
    // The addresses are compared, not the contents: rows rebuilt with the same text would fail
    // here.
    EXPECT_EQ(findAll<PlanRowWidget>("planRow"),
              (std::vector<PlanRowWidget*>{rows[0], rows[1], rows[2]}));

    // A new preview makes new rows.
    scanTo(cleanPreview(3));
    for (const auto& row : rows) {
        EXPECT_TRUE(row.isNull());
    }
    EXPECT_EQ(findAll<PlanRowWidget>("planRow").size(), 3u);
}

} // namespace
} // namespace bramlet::test
