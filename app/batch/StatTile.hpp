// One of the preview's summary tiles: a title, a value in its tint and a caption.
#pragma once

#include "app/models/batch/SummaryTilesPresenter.hpp"
#include "app/ui/Card.hpp"

class QLabel;

namespace bramlet {

class StatTile final : public Card {
    Q_OBJECT
public:
    explicit StatTile(QWidget* parent);
    void present(const SummaryTilesPresenter::Tile& tile);

private:
    QLabel* title_;
    QLabel* value_;
    QLabel* caption_;
};

} // namespace bramlet
