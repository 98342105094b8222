// The confirmation sheet of an uninstall: what will be removed, where each scope's copies go,
// and the confirming button (the window's default action) beside "Cancel" (Escape). Closing it
// any way but confirming clears the view model's pending uninstall.
#pragma once

#include "app/models/auditor/PendingUninstall.hpp"
#include "app/ui/SheetDialog.hpp"

namespace bramlet {

class PluginAuditorViewModel;

class AuditorUninstallSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 500;

    AuditorUninstallSheet(PluginAuditorViewModel& viewModel, PendingUninstall pending,
                          QWidget* parent);
    const PendingUninstall& pending() const { return pending_; }

private:
    QWidget* makeLocationList();

    PluginAuditorViewModel& viewModel_;
    PendingUninstall pending_;
};

} // namespace bramlet
