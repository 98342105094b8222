// What stands in a screen's main area when there is nothing to show, on both screens: a large
// symbol and the screen's own items in a column centred between two flexible spaces.
//
//   auto* panel = new EmptyStatePanel({.symbol = "waveform.badge.magnifyingglass",
//                                      .symbolSize = 36, .spacing = 10}, parent);
//   panel->addItem(headline);
#pragma once

#include <QMargins>
#include <QWidget>

class QLayout;
class QVBoxLayout;

namespace bramlet {

class EmptyStatePanel : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        int symbolSize = 36;
        int spacing = 10;
        QMargins margins{};
    };
    EmptyStatePanel(const Look& look, QWidget* parent);

    // Below the symbol and what was added before, centred unless told otherwise.
    void addItem(QWidget* item, Qt::Alignment alignment = Qt::AlignHCenter);
    void addItem(QLayout* item);

private:
    QVBoxLayout* column_;
};

} // namespace bramlet
