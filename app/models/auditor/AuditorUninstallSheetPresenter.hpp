// The uninstall confirmation sheet: its title, the count line, the notes for each scope and the
// confirming button.
#pragma once

#include "app/models/ScreenText.hpp"
#include "app/models/auditor/PendingUninstall.hpp"

#include <QString>

#include <vector>

namespace bramlet::AuditorUninstallSheetPresenter {

QString title(const PendingUninstall& pending); // "Uninstall <title>?"
QString
countLine(const PendingUninstall& pending); // "The following 2 plugin bundles will be removed:"

// The system note when there are system copies, the user note when there are user copies, and
// always the note about what is left in place.
std::vector<SymbolLabel> notes(const PendingUninstall& pending);

// "Authenticate & Remove" when a system copy needs the administrator, else "Move to Trash".
QString confirmTitle(const PendingUninstall& pending);

} // namespace bramlet::AuditorUninstallSheetPresenter
