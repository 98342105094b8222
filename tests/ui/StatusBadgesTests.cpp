// The shared status badges as drawn: their texts, symbols and sizes.
#include "app/ui/ArchitectureBadge.hpp"
#include "app/ui/FormatPill.hpp"
#include "app/ui/PillBadge.hpp"
#include "app/ui/PlanStatusBadge.hpp"
#include "app/ui/Symbols.hpp"

#include "tests/support/app/QtPrinting.hpp"
#include "tests/support/ui/Screenshots.hpp"

#include <QGridLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace bramlet {
namespace {

using vessik::PlanStatus;
using State = PlanExecutionState;

// Qt returns an invalid variant for a property that is not set, and its toString() is empty, so a
// badge without a symbol compares equal to "".
QString symbolOf(const QWidget& widget) {
    return widget.property(Symbols::property).toString();
}

TEST(StatusBadges, EveryBadgeShowsItsTextAndSymbol) {
    QWidget gallery;
    auto* grid = new QGridLayout(&gallery);
    int row = 0;
    const auto add = [&](PillBadge* badge) {
        grid->addWidget(badge, row / 6, row % 6);
        ++row;
        return badge;
    };
    for (const auto status :
         {PlanStatus::newInstall, PlanStatus::update, PlanStatus::upToDate, PlanStatus::downgrade,
          PlanStatus::flagged, PlanStatus::skipped, PlanStatus::review}) {
        // Without a run state, the text and symbol can only come from the plan status.
        add(new PlanStatusBadge(status, std::nullopt));
    }
    // A finished run takes precedence over the plan status. The flag picks the wording: false
    // gives "Verified (3)", while true gives "Review" and drops the count.
    auto* verified = new PlanStatusBadge(PlanStatus::update, State::succeeded(3, false));
    add(verified);
    auto* runReview = new PlanStatusBadge(PlanStatus::update, State::succeeded(3, true));
    add(runReview);
    add(new PlanStatusBadge(PlanStatus::update, State::failed("Disk full.")));
    auto* runSkipped = new PlanStatusBadge(PlanStatus::skipped, State::skippedUpToDate());
    add(runSkipped);
    add(new PlanStatusBadge(PlanStatus::update, State::installing()));
    for (const auto architecture : vessik::allBinaryArchitectures) {
        add(new ArchitectureBadge(architecture));
    }
    for (const auto format : vessik::allPlugInFormats) {
        add(new FormatPill(format));
    }
    add(new PillBadge("Drag-Copy", Tint::purple));
    gallery.resize(720, 160);
    test::saveScreenshot(gallery, "status-badges");

    EXPECT_EQ(verified->text(), "Verified (3)");
    EXPECT_EQ(symbolOf(*verified), "checkmark.circle.fill");
    EXPECT_EQ(runReview->text(), "Review");
    EXPECT_EQ(symbolOf(*runReview), "exclamationmark.triangle.fill");
    EXPECT_EQ(runSkipped->text(), "Skipped");
    EXPECT_EQ(symbolOf(*runSkipped), "forward.fill");
    // The search also matches classes derived from PillBadge, so it covers the whole gallery. A
    // badge may go without a symbol, but a name that Symbols does not know fails and is printed.
    for (auto* badge : gallery.findChildren<PillBadge*>()) {
        EXPECT_FALSE(badge->text().isEmpty());
        const QString symbol = symbolOf(*badge);
        EXPECT_TRUE(symbol.isEmpty() || Symbols::isKnown(symbol)) << symbol.toStdString();
    }
}

TEST(StatusBadges, APillWithoutSymbolShrinksToItsTextAndFollowsItsContent) {
    PillBadge withSymbol("Skipped", Tint::secondary, "forward.fill");
    PillBadge plain("Skipped", Tint::secondary);
    EXPECT_LT(plain.sizeHint().width(), withSymbol.sizeHint().width());
    // A symbol may widen a pill but must not change its height.
    EXPECT_EQ(plain.sizeHint().height(), withSymbol.sizeHint().height());
    EXPECT_EQ(symbolOf(plain), "");

    PlanStatusBadge badge(PlanStatus::newInstall, std::nullopt);
    badge.setState(PlanStatus::newInstall, State::installing());
    EXPECT_EQ(badge.text(), "Installing…");
    EXPECT_EQ(symbolOf(badge), "arrow.triangle.2.circlepath");
    // The same badge is reused, so pending() has to replace the text of the run with the one of
    // the plan status.
    badge.setState(PlanStatus::newInstall, State::pending());
    EXPECT_EQ(badge.text(), "New");

    ArchitectureBadge unknown(vessik::BinaryArchitecture::unknown);
    EXPECT_EQ(unknown.text(), "Unknown");
    EXPECT_EQ(symbolOf(unknown), "");
}

} // namespace
} // namespace bramlet
