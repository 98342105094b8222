// The batch screen at the main window's opening size with names as long as vendors make them:
// nothing in the preview reaches past its column, no text is cut but with "…", no two texts
// overlap, and the header keeps its texts readable.
#include "app/shell/ContentView.hpp"

#include "tests/support/ui/LayoutChecks.hpp"
#include "tests/ui/BatchScreenFixture.hpp"
#include "tests/ui/BatchScreenSamples.hpp"

#include <QScrollArea>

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
    showAtOpeningSize();
    expectTheHeaderHolds();
    EXPECT_TRUE(showsWholeText("inputSummary"));
    shot("batch-stopping-opening-size");
}

} // namespace
} // namespace bramlet::test
