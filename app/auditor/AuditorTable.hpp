// The table of the visible list. Header clicks sort through the view model (the header shows
// the first comparator of its sort order), the selection is the view model's selected plug-in,
// and each cell is drawn from the row's record: names with the duplicate mark, vendor with the
// bundle identifier, format tags and the architecture badge.
#pragma once

#include "app/models/auditor/AuditorTableModel.hpp"

#include <QTableView>

namespace bramlet {

class PluginAuditorViewModel;

class AuditorTable final : public QTableView {
    Q_OBJECT
public:
    AuditorTable(PluginAuditorViewModel& viewModel, QWidget* parent);

    // Takes the visible list afresh and shows the view model's sort order.
    void reloadRows();
    // Selects the row of the view model's selected plug-in, or none when it is not shown.
    void showSelection();

    AuditorTableModel& rows() { return model_; }

private:
    void selectionWasChanged();

    PluginAuditorViewModel& viewModel_;
    AuditorTableModel model_;
    bool syncing_ = false;
};

} // namespace bramlet
