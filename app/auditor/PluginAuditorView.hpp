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
class FilterChipRow;
class PluginAuditorViewModel;
class PluginTable;
class RebuildCoalescer;
class ScanningPlaceholder;
class StatusBanner;
class UninstallSheet;

class PluginAuditorView final : public QWidget {
    Q_OBJECT
public:
    PluginAuditorView(PluginAuditorViewModel& viewModel, QWidget* parent = nullptr);

    // Runs the rebuilds that are waiting for the next turn (tests, the benchmark).
    void flushRebuilds();
    PluginTable& table() { return *table_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildList();
    void rebuildSheet();

    PluginAuditorViewModel& viewModel_;
    RebuildCoalescer* rebuilds_;
    AuditorHeaderBar* header_;
    FilterChipRow* chips_;
    StatusBanner* banner_;
    QWidget* bannerDivider_;
    QStackedWidget* centre_;
    ScanningPlaceholder* scanning_;
    AuditorEmptyState* empty_;
    PluginTable* table_;
    QWidget* detailDivider_;
    AuditorDetailPanel* detail_;
    QPointer<UninstallSheet> sheet_;
};

} // namespace bramlet
