// The last step before the administrator prompt: how many packages will be installed, four
// precautions, "Cancel" (Escape) and "Authenticate & Install" (Return).
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "app/ui/SheetDialog.hpp"

namespace bramlet {

class ConfirmationSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 480;

    ConfirmationSheet(BatchInstallerViewModel& model, QWidget* parent);
    void refreshTitle();

private:
    BatchInstallerViewModel& model_;
};

} // namespace bramlet
