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

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // When the row is short of room its texts give way in turn: the drop hint takes two lines,
    // then "Export Report", "Log" and the add button show only their symbols, their titles in
    // the tooltip. The summary, the toggles and the action button always read whole.
    void fitTitles();
    void showTitles(int collapsed);
    void showTitle(QPushButton* button, const QString& title, bool shown);

    BatchInstallerViewModel& model_;
    QPushButton* addButton_;
    ElidedLabel* summary_;
    QToolButton* rescanButton_;
    QToolButton* clearButton_;
    QLabel* dropHint_;
    QCheckBox* skipUpToDate_;
    QCheckBox* skipFlagged_;
    QPushButton* logButton_;
    QPushButton* exportButton_;
    QPushButton* actionButton_;
    QString addTitle_;
    int narrowestWidth_ = 0; // with every text given way
    bool fitting_ = false;
};

} // namespace bramlet
