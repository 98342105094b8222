// The uninstall confirmation sheet: its title, the count line, the notes for each scope and the
// confirming button.
#pragma once

#include "app/models/auditor/PendingUninstall.hpp"

#include <QString>

#include <vector>

namespace bramlet::UninstallSheet {

QString title(const PendingUninstall& pending); // "Uninstall <title>?"
QString
countLine(const PendingUninstall& pending); // "The following 2 plugin bundles will be removed:"

struct Note {
    QString symbol;
    QString text;
    friend bool operator==(const Note&, const Note&) = default;
};

// The system note when there are system copies, the user note when there are user copies, and
// always the note about what is left in place.
std::vector<Note> notes(const PendingUninstall& pending);

// "Authenticate & Remove" when a system copy needs the administrator, else "Move to Trash".
QString confirmTitle(const PendingUninstall& pending);
QString cancelTitle();

} // namespace bramlet::UninstallSheet
