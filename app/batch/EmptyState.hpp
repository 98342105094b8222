// The main area without inputs or preview: the drop invitation, the last scan error, the
// chooser button and three lines on what the installer does.
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "app/ui/EmptyStatePanel.hpp"

namespace bramlet {

class Card;
class SymbolTextLabel;

class EmptyState final : public EmptyStatePanel {
    Q_OBJECT
public:
    EmptyState(BatchInstallerViewModel& model, QWidget* parent);
    void refresh();

private:
    BatchInstallerViewModel& model_;
    Card* errorBox_;
    SymbolTextLabel* error_;
};

} // namespace bramlet
