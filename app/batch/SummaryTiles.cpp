/*
 * Creates four equally wide tiles in a row and passes each one its entry by index.
 */
#include "app/batch/SummaryTiles.hpp"

#include "app/batch/StatTile.hpp"

#include <QHBoxLayout>

namespace bramlet {

SummaryTiles::SummaryTiles(QWidget* parent) : QWidget(parent) {
    setObjectName("summaryTiles");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Matched to the tiles by index, so the presenter's array must keep this order: index 2 is
    // needsAttentionTile.
    const char* names[] = {"readyToInstallTile", "pluginsToVerifyTile", "needsAttentionTile",
                           "diskSpaceTile"};
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        tiles_[i] = new StatTile(this);
        tiles_[i]->setObjectName(names[i]);
        row->addWidget(tiles_[i], 1);
    }
}

void SummaryTiles::present(const std::array<SummaryTilesPresenter::Tile, 4>& tiles) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles_[i]->present(tiles[i]);
    }
}

} // namespace bramlet
