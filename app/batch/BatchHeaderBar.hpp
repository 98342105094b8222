// The header bar of the batch screen: the add button, the queue's summary with Rescan and Clear
// queue (or the drop hint), the two skip toggles, Log, Export Report and the action button.
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace bramlet {

class ElidedLabel;

class BatchHeaderBar final : public QWidget {
    Q_OBJECT
public:
    BatchHeaderBar(BatchInstallerViewModel& model, QWidget* parent);

    // Everything but the export button.
    void refresh();
    // The export button alone, which follows the log.
    void refreshExport();

private:
    BatchInstallerViewModel& model_;
    QPushButton* addButton_;
    ElidedLabel* summary_;
    QToolButton* rescanButton_;
    QToolButton* clearButton_;
    ElidedLabel* dropHint_;
    QCheckBox* skipUpToDate_;
    QCheckBox* skipFlagged_;
    QPushButton* logButton_;
    QPushButton* exportButton_;
    QPushButton* actionButton_;
};

} // namespace bramlet
