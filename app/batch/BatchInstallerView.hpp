// The batch installer screen: header bar, formats bar, the main area (scanning, empty or the
// preview), the live log drawer, the drop target over the whole screen and the confirmation
// sheet. It holds no state of its own but whether a drag hovers; every part reads the view
// model and is rebuilt once per event-loop turn, only when a property it reads has changed.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include <QWidget>

class QScrollArea;
class QStackedWidget;

namespace bramlet {

class BatchHeaderBar;
class ConfirmationSheet;
class DropHighlight;
class EmptyState;
class FormatsBar;
class LogDrawer;
class PreviewPanel;
class RebuildCoalescer;
class ScanningState;

class BatchInstallerView final : public QWidget {
    Q_OBJECT
public:
    BatchInstallerView(BatchInstallerViewModel& model, AppServices services,
                       QWidget* parent = nullptr);

    bool isDropTargeted() const { return isDropTargeted_; }
    // Runs the rebuilds that are waiting for the next turn now.
    void flushRebuilds();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ScanningState* scanningState();
    QScrollArea* previewScroll();
    void setDropTargeted(bool targeted);
    void refreshDropHighlight();
    void refreshMainArea();
    void refreshLogDrawer();
    void makeLogDrawer();
    void refreshSheet();

    BatchInstallerViewModel& model_;
    AppServices services_;
    bool isDropTargeted_ = false;

    BatchHeaderBar* header_;
    FormatsBar* formats_;
    QStackedWidget* main_;
    EmptyState* empty_;
    RebuildCoalescer* rebuilds_;
    // Made when first shown.
    ScanningState* scanning_ = nullptr;
    QScrollArea* previewScroll_ = nullptr;
    PreviewPanel* preview_ = nullptr;
    QWidget* logDivider_ = nullptr;
    LogDrawer* log_ = nullptr;
    DropHighlight* dropHighlight_ = nullptr;
    ConfirmationSheet* sheet_ = nullptr;
};

} // namespace bramlet
