// The smaller blocks of the preview panel: the four summary tiles, the notice rows (flagged
// items, low disk), the install progress while a run is on and the run summary after it.
#pragma once

#include "app/models/batch/AttentionListsPresenter.hpp"
#include "app/models/batch/PreviewPanelPresenter.hpp"
#include "app/ui/ScreenParts.hpp"

#include "Vessik/batch/PostInstallSummary.hpp"

#include <QWidget>

#include <array>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace bramlet {

class StatTile final : public Card {
    Q_OBJECT
public:
    explicit StatTile(QWidget* parent);
    void present(const AttentionListsPresenter::Tile& tile);

private:
    QLabel* title_;
    QLabel* value_;
    QLabel* caption_;
};

class SummaryTiles final : public QWidget {
    Q_OBJECT
public:
    explicit SummaryTiles(QWidget* parent);
    void present(const std::array<AttentionListsPresenter::Tile, 4>& tiles);

private:
    std::array<StatTile*, 4> tiles_{};
};

class NoticeRow final : public Card {
    Q_OBJECT
public:
    NoticeRow(const PreviewPanelPresenter::Notice& notice, QWidget* parent);
    void present(const PreviewPanelPresenter::Notice& notice);

private:
    SymbolTextLabel* content_;
};

class InstallProgressBlock final : public Card {
    Q_OBJECT
public:
    explicit InstallProgressBlock(QWidget* parent);
    void present(std::int64_t currentIndex, std::int64_t total,
                 const std::optional<std::string>& heartbeatNote);

private:
    QLabel* title_;
    QLabel* heartbeat_;
    QProgressBar* bar_;
};

class RunSummaryPanel final : public Card {
    Q_OBJECT
public:
    explicit RunSummaryPanel(QWidget* parent);
    void present(const vessik::PostInstallSummary& summary);

private:
    QVBoxLayout* stack_;
};

} // namespace bramlet
