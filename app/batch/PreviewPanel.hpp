// The preview panel: the summary tiles, the install progress or the run summary, the notices,
// the install queue, the attention lists and the unhandled items, each shown under its own
// condition. Each part is refreshed on its own, so a runner event touches only the rows and the
// progress, never the whole panel.
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"

#include <QWidget>

class QLabel;

namespace bramlet {

class FindingsSection;
class FlaggedSection;
class InstallProgressBlock;
class InstallQueue;
class NoticeRow;
class RunSummaryPanel;
class SummaryTiles;
class UninstallerSection;

class PreviewPanel final : public QWidget {
    Q_OBJECT
public:
    PreviewPanel(BatchInstallerViewModel& model, QWidget* parent);

    // A new preview: new rows and attention lists.
    void refreshPreview();
    // Which blocks show, the tiles, the notices and the queue's headline.
    void refreshBlocks();
    // The plan rows' badges, dimming, target lines and failures.
    void refreshRows();
    void refreshProgress();
    void refreshRunSummary();
    // The uninstaller list follows the allow list and the run.
    void refreshUninstallers();

private:
    BatchInstallerViewModel& model_;
    SummaryTiles* tiles_;
    InstallProgressBlock* progress_;
    RunSummaryPanel* runSummary_;
    NoticeRow* flaggedNotice_;
    NoticeRow* lowDisk_;
    InstallQueue* queue_;
    FlaggedSection* flagged_;
    UninstallerSection* uninstallers_;
    FindingsSection* findings_;
    QLabel* notHandled_;
};

} // namespace bramlet
