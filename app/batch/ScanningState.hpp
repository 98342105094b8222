// The main area while a scan runs: a busy indicator, the headline and the newest log line.
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "app/ui/ScanningPlaceholder.hpp"

namespace bramlet {

class ScanningState final : public ScanningPlaceholder {
    Q_OBJECT
public:
    ScanningState(BatchInstallerViewModel& model, QWidget* parent);
    // Follows the log; cheap, so every new line may call it.
    void refresh();

private:
    BatchInstallerViewModel& model_;
};

} // namespace bramlet
