// The panel of the selected plug-in under the table: its name, version, architecture and
// signature badges, the signature check, the vendor's buttons, "Uninstall…", the duplicate
// warning and one row per installed copy with reveal and remove.
#pragma once

#include <QWidget>

class QVBoxLayout;

namespace bramlet {

class PluginAuditorViewModel;

class AuditorDetailPanel final : public QWidget {
    Q_OBJECT
public:
    AuditorDetailPanel(PluginAuditorViewModel& viewModel, QWidget* parent);
    // Rebuilt whole from the selected plug-in; hidden when none is selected.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PluginAuditorViewModel& viewModel_;
    QVBoxLayout* column_;
};

} // namespace bramlet
