// The four summary tiles at the top of the preview, side by side.
#pragma once

#include "app/models/batch/SummaryTilesPresenter.hpp"

#include <QWidget>

#include <array>

namespace bramlet {

class StatTile;

class SummaryTiles final : public QWidget {
    Q_OBJECT
public:
    explicit SummaryTiles(QWidget* parent);
    void present(const std::array<SummaryTilesPresenter::Tile, 4>& tiles);

private:
    std::array<StatTile*, 4> tiles_{};
};

} // namespace bramlet
