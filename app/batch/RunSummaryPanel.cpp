/*
 * Shows the outcome of a finished run as a tinted card. The presenter turns the summary into a
 * look, meaning tone, symbol, headline and optional texts, and present draws that look from top to
 * bottom. Only the layout is kept between calls; the rows are rebuilt each time.
 */
#include "app/batch/RunSummaryPanel.hpp"

#include "app/models/batch/RunSummaryPanelPresenter.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr double strokeOpacity = 0.28;

} // namespace

// The card is green and empty until the first present call sets the real tone and adds rows.
RunSummaryPanel::RunSummaryPanel(QWidget* parent)
    : Card(Card::tinted(Tint::green, Theme::Opacity::blockFill, strokeOpacity), parent) {
    setObjectName("runSummary");
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(12, 12, 12, 12);
    stack_->setSpacing(8);
}

void RunSummaryPanel::present(const vessik::PostInstallSummary& summary) {
    const auto look = RunSummaryPanelPresenter::runSummary(summary);
    setLook(Card::tinted(look.tone, Theme::Opacity::blockFill, strokeOpacity));
    // The tone is kept as a plain int in a dynamic property, so it can be read back from the
    // widget without access to the look.
    setProperty("tone", static_cast<int>(look.tone));
    // Clearing comes before any row is added; without it the rows of an earlier summary would stay
    // above the new ones.
    ScreenParts::clearLayout(stack_);

    auto* top = new QHBoxLayout;
    auto* symbol = Symbols::label(look.symbol, Theme::color(look.tone), 16, this);
    symbol->setObjectName("runSummarySymbol");
    top->addWidget(symbol);
    auto* headline =
        ScreenParts::label(look.headline, TextStyle::headline, Tint::primary, std::nullopt, this);
    headline->setObjectName("runSummaryHeadline");
    top->addWidget(headline);
    top->addStretch(1);
    stack_->addLayout(top);

    // From here on the rows are optional, and their order in the code is their order in the card:
    // error, notes, then warnings.
    if (look.errorText) {
        auto* error =
            ScreenParts::label(*look.errorText, TextStyle::callout, Tint::red, std::nullopt, this);
        error->setObjectName("runSummaryError");
        error->setWordWrap(true);
        stack_->addWidget(error);
    }
    if (look.auNote) {
        auto* note = ScreenParts::symbolLabel("music.note.list", *look.auNote, TextStyle::caption,
                                              Tint::primary, std::nullopt, this);
        note->setObjectName("auNote");
        note->textLabel()->setWordWrap(true);
        stack_->addWidget(note);
    }
    if (look.restartText) {
        auto* restart =
            ScreenParts::symbolLabel("arrow.counterclockwise.circle.fill", *look.restartText,
                                     TextStyle::caption, Tint::orange, QFont::Medium, this);
        restart->setObjectName("restartNote");
        restart->textLabel()->setWordWrap(true);
        stack_->addWidget(restart);
    }
    // Each warning gets its own wrapping label, so a long one breaks within its own lines. An
    // empty list adds neither labels nor divider.
    if (!look.warningBullets.empty()) {
        stack_->addWidget(ScreenParts::horizontalDivider(this));
        for (const auto& bullet : look.warningBullets) {
            auto* line =
                ScreenParts::label(bullet, TextStyle::caption, Tint::primary, std::nullopt, this);
            line->setObjectName("warningBullet");
            line->setWordWrap(true);
            stack_->addWidget(line);
        }
    }
}

} // namespace bramlet
