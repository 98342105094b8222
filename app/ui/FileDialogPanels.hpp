// The open and save panels as dialogs of the desktop (ItemChooserDialog for opening).
#pragma once

#include "app/models/FilePanels.hpp"

namespace bramlet {

class FileDialogPanels final : public FilePanels {
public:
    std::vector<QUrl> chooseToOpen(const OpenPanelRequest& request) override;
    std::optional<std::filesystem::path> chooseToSave(const SavePanelRequest& request) override;
};

} // namespace bramlet
