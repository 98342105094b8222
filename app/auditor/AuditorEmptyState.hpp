// The auditor's main area when the visible list is empty: nothing installed, or nothing that
// passes the filter and the search (with "Clear Filters").
#pragma once

#include "app/ui/EmptyStatePanel.hpp"

class QLabel;
class QPushButton;

namespace bramlet {

class PluginAuditorViewModel;

class AuditorEmptyState final : public EmptyStatePanel {
    Q_OBJECT
public:
    AuditorEmptyState(PluginAuditorViewModel& viewModel, QWidget* parent);
    void refresh();

private:
    PluginAuditorViewModel& viewModel_;
    QLabel* headline_;
    QPushButton* clearFilters_;
};

} // namespace bramlet
