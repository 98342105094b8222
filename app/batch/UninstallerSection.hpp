// The inputs set aside as uninstallers, then the names the user allowed, each with the button that
// toggles its name on the allow list.
#pragma once

#include "app/batch/AttentionSection.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"

namespace bramlet {

class UninstallerSection final : public AttentionSection {
    Q_OBJECT
public:
    UninstallerSection(BatchInstallerViewModel& model, QWidget* parent);
    void refresh(const vessik::BatchPreview& preview);

private:
    BatchInstallerViewModel& model_;
};

} // namespace bramlet
