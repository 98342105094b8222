/*
 * Draws a single tile as three stacked labels, which are created empty and then rewritten by each
 * present call.
 */
#include "app/batch/StatTile.hpp"

#include "app/ui/ScreenParts.hpp"
#include "app/ui/TextStyle.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace bramlet {

StatTile::StatTile(QWidget* parent) : Card(Card::controlBackground(), parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(2);
    title_ = ScreenParts::label({}, TextStyle::caption, Tint::secondary, std::nullopt, this);
    title_->setObjectName("tileTitle");
    value_ = ScreenParts::label({}, TextStyle::title3, Tint::primary, QFont::DemiBold, this);
    value_->setObjectName("tileValue");
    caption_ = ScreenParts::label({}, TextStyle::caption2, Tint::secondary, std::nullopt, this);
    caption_->setObjectName("tileCaption");
    stack->addWidget(title_);
    stack->addWidget(value_);
    stack->addWidget(caption_);
    // Tiles widen with their row but keep the height of their size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTile::present(const SummaryTilesPresenter::Tile& tile) {
    title_->setText(tile.title);
    value_->setText(tile.value);
    caption_->setText(tile.caption);
    // Falling back to primary clears the tint left by an earlier value when the new one brings
    // none.
    ScreenParts::setTint(value_, tile.valueTint.value_or(Tint::primary));
}

} // namespace bramlet
