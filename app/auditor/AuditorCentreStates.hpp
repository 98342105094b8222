// The two states that stand in for the table: the scanning placeholder before the first list,
// and the empty state when nothing is installed or nothing passes the filter.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace bramlet {

class PluginAuditorViewModel;

class ScanningPlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit ScanningPlaceholder(QWidget* parent);
};

class AuditorEmptyState final : public QWidget {
    Q_OBJECT
public:
    AuditorEmptyState(PluginAuditorViewModel& viewModel, QWidget* parent);
    void rebuild();

private:
    PluginAuditorViewModel& viewModel_;
    QLabel* headline_;
    QPushButton* clearFilters_;
};

} // namespace bramlet
