// The batch screen at the main window's opening size with names as long as vendors make them:
// nothing in the preview reaches past its column, no text is cut but with "…", no two texts
// overlap, the header keeps its texts readable, and the log keeps its entries apart.
#include "app/shell/ContentView.hpp"

#include "tests/support/app/PublishedForTests.hpp"
#include "tests/support/ui/LayoutChecks.hpp"
#include "tests/ui/BatchScreenFixture.hpp"
#include "tests/ui/BatchScreenSamples.hpp"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBlock>

#include <gmock/gmock.h>

namespace bramlet::test {
namespace {

using ::testing::IsEmpty;

class BatchScreenLayoutTest : public BatchScreenTest {
protected:
    // The detail column of the main window at the size it opens at.
    void showAtOpeningSize() {
        window->resize(ContentView::minimumContentSize.width() - ContentView::sidebarIdealWidth - 1,
                       ContentView::minimumContentSize.height());
        settle();
        // Nested layouts that depend on their width take a few turns to settle.
        for (int turn = 0; turn < 5; ++turn) {
            settle();
        }
    }

    void expectThePreviewHolds() {
        auto* scroll = find<QScrollArea>("previewScroll");
        ASSERT_NE(scroll, nullptr);
        const QWidget& panel = *scroll->widget();
        EXPECT_THAT(partsOutside(*scroll->viewport(), panel), IsEmpty());
        EXPECT_THAT(cutTexts(panel), IsEmpty());
        EXPECT_THAT(overlappingTexts(panel), IsEmpty());
    }

    void expectTheHeaderHolds() {
        const QWidget& header = *find("headerBar");
        EXPECT_THAT(cutTexts(header), IsEmpty());
        EXPECT_THAT(overlappingTexts(header), IsEmpty());
        EXPECT_THAT(partsOutside(header, header), IsEmpty());
    }
};

TEST_F(BatchScreenLayoutTest, LongNamesStayInsideThePreviewColumn) {
    scanTo(longNamesPreview(), {},
           {"/Users/me/Downloads/Kettle.dmg", "/Users/me/Downloads/Strings.pkg"});
    showAtOpeningSize();
    expectThePreviewHolds();
    // A name that had to give way can still be read whole.
    auto* label = find<QLabel>("planLabel");
    EXPECT_EQ(label->toolTip().toStdString(), model->preview()->plans[0].label);
    shot("batch-preview-long-names");
}

TEST_F(BatchScreenLayoutTest, ALongRunSummaryAndItsBadgesStayInsideThePreviewColumn) {
    scanTo(longNamesPreview(), {},
           {"/Users/me/Downloads/Kettle.dmg", "/Users/me/Downloads/Strings.pkg"});
    click("skipFlaggedToggle");
    const auto plans = model->preview()->plans;
    // Fifteen verified versions is an ordinary bundle; both plans ask for a restart.
    runToEnd({planStarted(plans[0], 1), planSucceeded(plans[0], 15), planStarted(plans[1], 2),
              planSucceeded(plans[1], 12), batchCompleted(0, {plans[0].id, plans[1].id}, "Done")},
             0);
    ASSERT_TRUE(shows("runSummary"));
    ASSERT_TRUE(shows("restartNote"));
    showAtOpeningSize();
    expectThePreviewHolds();
    shot("batch-summary-long-names");
}

TEST_F(BatchScreenLayoutTest, TheHeaderKeepsItsTextsWholeAtEveryStep) {
    showAtOpeningSize();
    expectTheHeaderHolds();
    EXPECT_TRUE(showsWholeText("dropHint"));
    shot("batch-empty-opening-size");

    scanTo(attentionPreview(), {},
           {"/Users/me/Downloads/Synth Bundle.dmg", "/Users/me/Downloads/Drum Machine.dmg"});
    click("skipFlaggedToggle");
    showAtOpeningSize();
    expectTheHeaderHolds();
    EXPECT_TRUE(showsWholeText("inputSummary"));

    confirm();
    showAtOpeningSize();
    expectTheHeaderHolds();
    click("actionButton"); // stop after the current package
    ASSERT_EQ(textOf("actionButton"), "Stopping After Current…");
    // The runner's acknowledgement stands beside the progress heading.
    event({.kind = vessik::RunnerEvent::Kind::stopAcknowledged,
           .planID = model->preview()->plans[0].id,
           .message = "Stopping after this one. Please let it finish."});
    showAtOpeningSize();
    expectTheHeaderHolds();
    EXPECT_TRUE(showsWholeText("inputSummary"));
    expectThePreviewHolds();
    EXPECT_EQ(textOf("installProgressTitle"), "Installing 0 of 2…");
    shot("batch-stopping-opening-size");
}

// The rectangle of the visual line that holds `position` of the log.
QRect logLineAt(const QPlainTextEdit& log, int position) {
    QTextCursor cursor(log.document());
    cursor.setPosition(position);
    return log.cursorRect(cursor);
}

TEST_F(BatchScreenLayoutTest, LogEntriesStandTwoPointsApartWhileAWrappedEntryKeepsItsLines) {
    click("logButton");
    PublishedForTests::modify(model->liveLogLines, [](auto& lines) {
        for (int i = 1; i <= 30; ++i) {
            lines.push_back("Verified Strings.vst3 " + std::to_string(i) + ".0");
        }
        lines.push_back("    Still installing Strings (2 min) \u2014 the installer is copying its "
                        "sample library, which can take a while on a slow disk, and writes "
                        "nothing to this log until it is done.");
        lines.push_back("Installing Strings (2/2)");
    });
    showAtOpeningSize();
    const auto* log = find<QPlainTextEdit>("logText");
    ASSERT_NE(log, nullptr);
    const QTextBlock last = log->document()->lastBlock();
    const QTextBlock wrapped = last.previous();
    const QTextBlock before = wrapped.previous();
    ASSERT_GT(wrapped.layout()->lineCount(), 1) << "the long entry should wrap";

    const QRect beforeLine = logLineAt(*log, before.position());
    const QRect wrappedTop = logLineAt(*log, wrapped.position());
    const QRect wrappedBottom = logLineAt(*log, wrapped.position() + wrapped.length() - 1);
    const QRect lastLine = logLineAt(*log, last.position());
    ASSERT_TRUE(log->viewport()->rect().contains(lastLine)) << "the view follows the newest line";
    // Between two entries: two points of space.
    EXPECT_EQ(wrappedTop.top() - beforeLine.bottom() - 1, 2);
    EXPECT_EQ(lastLine.top() - wrappedBottom.bottom() - 1, 2);
    // Inside one entry its lines follow each other without a gap.
    EXPECT_EQ(wrappedBottom.top() - wrappedTop.top(),
              (wrapped.layout()->lineCount() - 1) * wrappedTop.height());
    // Where an entry is drawn, a click selects in that entry, however many gaps lie above it.
    for (QTextBlock block = log->document()->firstBlock(); block.isValid(); block = block.next()) {
        const QRect line = logLineAt(*log, block.position());
        if (log->viewport()->rect().contains(line)) {
            EXPECT_EQ(log->cursorForPosition({30, line.center().y()}).blockNumber(),
                      block.blockNumber());
        }
    }
    shot("batch-log-drawer-spacing");
}

} // namespace
} // namespace bramlet::test
