// The strip of filter chips: one capsule per filter in chip order, the active one filled with
// the accent colour, each with its count over all plug-ins.
#pragma once

#include <QScrollArea>

#include <vector>

namespace bramlet {

class AuditorFilterChip;
class PluginAuditorViewModel;

class AuditorFilterChipRow final : public QScrollArea {
    Q_OBJECT
public:
    AuditorFilterChipRow(PluginAuditorViewModel& viewModel, QWidget* parent);
    void refresh();

private:
    PluginAuditorViewModel& viewModel_;
    std::vector<AuditorFilterChip*> chips_;
};

} // namespace bramlet
