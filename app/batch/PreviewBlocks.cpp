/*
 * Builds the card widgets that show a preview's numbers, notices, running install and finished
 * run. The constructors lay out the widgets, and the present methods fill them with values that
 * are mostly worded by the presenters, so little is decided here beyond layout and tint. The
 * tiles, the notice and the progress block keep their labels and change them in place, while the
 * run summary drops its rows and builds new ones each time. Child widgets are parented to their
 * block, so Qt deletes them with it.
 */
#include "app/batch/PreviewBlocks.hpp"

#include "app/models/ScreenText.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace bramlet {

namespace {

// The progress block and the run summary share this fill and differ only in the opacity of their
// stroke.
constexpr double blockFillOpacity = 0.08;
constexpr double progressStrokeOpacity = 0.25;
constexpr double summaryStrokeOpacity = 0.28;
// Notices pass no stroke opacity, so Card::tinted applies its own default there.
constexpr double noticeFillOpacity = 0.1;

} // namespace

StatTile::StatTile(QWidget* parent) : Card(Card::controlBackground(), parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(2);
    // The labels start out empty, so a tile has no text until its first present call.
    title_ = ScreenParts::label({}, TextStyle::caption, Tint::secondary, std::nullopt, this);
    title_->setObjectName("tileTitle");
    value_ = ScreenParts::label({}, TextStyle::title3, Tint::primary, QFont::DemiBold, this);
    value_->setObjectName("tileValue");
    caption_ = ScreenParts::label({}, TextStyle::caption2, Tint::secondary, std::nullopt, this);
    caption_->setObjectName("tileCaption");
    stack->addWidget(title_);
    stack->addWidget(value_);
    stack->addWidget(caption_);
    // The tile takes any width the row offers but keeps the height of its size hint, so spare
    // vertical space does not stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTile::present(const AttentionListsPresenter::Tile& tile) {
    title_->setText(tile.title);
    value_->setText(tile.value);
    caption_->setText(tile.caption);
    // The tint is set on every call, falling back to primary, because the label is reused: without
    // the fallback a tile once tinted would keep that colour for a later value that has none.
    ScreenParts::setTint(value_, tile.valueTint.value_or(Tint::primary));
}

SummaryTiles::SummaryTiles(QWidget* parent) : QWidget(parent) {
    setObjectName("summaryTiles");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The names go by position: index 0 is readyToInstallTile and index 3 is diskSpaceTile. The
    // array given to present has to use the same order, or values land in tiles with the wrong
    // name.
    const char* names[] = {"readyToInstallTile", "pluginsToVerifyTile", "needsAttentionTile",
                           "diskSpaceTile"};
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        tiles_[i] = new StatTile(this);
        tiles_[i]->setObjectName(names[i]);
        // The equal stretch factor of 1 shares out the row's spare width evenly.
        row->addWidget(tiles_[i], 1);
    }
}

void SummaryTiles::present(const std::array<AttentionListsPresenter::Tile, 4>& tiles) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles_[i]->present(tiles[i]);
    }
}

NoticeRow::NoticeRow(const PreviewPanelPresenter::Notice& notice, QWidget* parent)
    : Card(Card::tinted(notice.tint, noticeFillOpacity), parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    content_ = ScreenParts::symbolLabel(notice.symbol, notice.text, TextStyle::callout,
                                        Tint::primary, std::nullopt, this);
    content_->textLabel()->setWordWrap(true);
    content_->setSpacing(10);
    // The order matters. The whole content gets the notice's tint first, then the text label is
    // set to primary, so the text ends up in the normal colour whatever the first call did to it.
    content_->setTint(notice.tint);
    ScreenParts::setTint(content_->textLabel(), Tint::primary);
    row->addWidget(content_, 1);
}

// Only the text is replaced. Symbol, tint and card colour stay as the constructor set them, so a
// notice with a different look needs a new row.
void NoticeRow::present(const PreviewPanelPresenter::Notice& notice) {
    content_->setText(notice.text);
}

InstallProgressBlock::InstallProgressBlock(QWidget* parent)
    : Card(Card::tinted(Tint::accent, blockFillOpacity, progressStrokeOpacity), parent) {
    setObjectName("installProgress");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* busy = new QProgressBar(this);
    // An equal minimum and maximum of 0 puts a QProgressBar into its busy mode, which shows
    // activity without a value.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(48, 6);
    top->addWidget(busy);
    title_ = ScreenParts::label({}, TextStyle::callout, Tint::primary, QFont::DemiBold, this);
    title_->setObjectName("installProgressTitle");
    top->addWidget(title_);
    // The stretch keeps the title at the left and pushes the heartbeat note to the right edge.
    top->addStretch(1);
    heartbeat_ = ScreenParts::label({}, TextStyle::caption, Tint::secondary, std::nullopt, this);
    heartbeat_->setObjectName("heartbeatNote");
    top->addWidget(heartbeat_);
    stack->addLayout(top);

    bar_ = new QProgressBar(this);
    bar_->setObjectName("installProgressBar");
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    stack->addWidget(bar_);

    auto* footnote = ScreenParts::label(PreviewPanelPresenter::progressFootnote(),
                                        TextStyle::caption2, Tint::secondary, std::nullopt, this);
    footnote->setWordWrap(true);
    stack->addWidget(footnote);
}

void InstallProgressBlock::present(std::int64_t currentIndex, std::int64_t total,
                                   const std::optional<std::string>& heartbeatNote) {
    title_->setText(PreviewPanelPresenter::progressTitle(currentIndex, total));
    // Without a note the label is hidden and its text cleared as well, so an old note cannot
    // reappear with it.
    heartbeat_->setVisible(heartbeatNote.has_value());
    heartbeat_->setText(heartbeatNote ? verbatim(*heartbeatNote) : QString());
    const auto progress = PreviewPanelPresenter::progressValue(currentIndex, total);
    // The bar counts in thousandths, so a fraction of any total shows.
    bar_->setRange(0, 1000);
    // Multiplying before dividing keeps the fraction even if both numbers are integers: a value of
    // 1 with a total of 4 gives 250, and 1 with 3 gives 333 after the cast cuts off the rest.
    bar_->setValue(static_cast<int>(1000 * progress.value / progress.total));
}

// Green is only the starting look; present replaces it with the tone of the summary it is given.
RunSummaryPanel::RunSummaryPanel(QWidget* parent)
    : Card(Card::tinted(Tint::green, blockFillOpacity, summaryStrokeOpacity), parent) {
    setObjectName("runSummary");
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(12, 12, 12, 12);
    stack_->setSpacing(8);
}

void RunSummaryPanel::present(const vessik::PostInstallSummary& summary) {
    const auto look = PreviewPanelPresenter::runSummary(summary);
    setLook(Card::tinted(look.tone, blockFillOpacity, summaryStrokeOpacity));
    setProperty("tone", static_cast<int>(look.tone));
    // The old rows have to go first, since everything below appends to the same layout and a
    // second summary would otherwise follow the first.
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

    // The error, the two notes and the warnings are each added only when the presenter supplies
    // them, so a plain run leaves just the headline row.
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
    // The divider belongs to the bullets, so it is left out when there are none.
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
