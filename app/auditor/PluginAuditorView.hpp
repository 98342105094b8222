// The "Installed Plugins" screen: header bar, filter chips, the status banner, then the table
// (or the scanning placeholder or the empty state) and the panel of the selected plug-in, with
// the uninstall sheet over it while an uninstall awaits confirmation. It holds no state: each
// part reads the view model and is rebuilt once per event-loop turn when what it reads changed.
#pragma once

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace bramlet {

class AuditorDetailPanel;
class AuditorEmptyState;
class AuditorHeaderBar;
class AuditorFilterChipRow;
class PluginAuditorViewModel;
class AuditorTable;
class RebuildCoalescer;
class ScanningPlaceholder;
class AuditorStatusBanner;
class AuditorUninstallSheet;

class PluginAuditorView final : public QWidget {
    Q_OBJECT
public:
    PluginAuditorView(PluginAuditorViewModel& viewModel, QWidget* parent = nullptr);

    // Runs the rebuilds that are waiting for the next turn (tests, the benchmark).
    void flushRebuilds();
    AuditorTable& table() { return *table_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshList();
    void refreshSheet();

    PluginAuditorViewModel& viewModel_;
    RebuildCoalescer* rebuilds_;
    AuditorHeaderBar* header_;
    AuditorFilterChipRow* chips_;
    AuditorStatusBanner* banner_;
    QWidget* bannerDivider_;
    QStackedWidget* centre_;
    ScanningPlaceholder* scanning_;
    AuditorEmptyState* empty_;
    AuditorTable* table_;
    QWidget* detailDivider_;
    AuditorDetailPanel* detail_;
    QPointer<AuditorUninstallSheet> sheet_;
};

} // namespace bramlet
