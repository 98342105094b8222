/*
 * Words the confirmation sheet from a PendingUninstall, which each function reads afresh without
 * keeping state. The notes and the confirming button both go by systemLocations(), so they agree
 * on whether an administrator is needed.
 */
#include "app/models/auditor/UninstallSheetPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/PluralText.hpp"

namespace bramlet::UninstallSheet {

QString title(const PendingUninstall& pending) {
    return screenText("Uninstall %1?").arg(QString::fromStdString(pending.title));
}

QString countLine(const PendingUninstall& pending) {
    // Counts copies, not plug-ins: one plug-in with two locations reads "2 plugin bundles".
    const std::string count =
        vessik::pluralized(static_cast<std::int64_t>(pending.locations.size()), "plugin bundle");
    return screenText("The following %1 will be removed:").arg(QString::fromStdString(count));
}

// The order is fixed: system, user, general. A mixed uninstall gives three notes, one with user
// copies alone gives two.
std::vector<Note> notes(const PendingUninstall& pending) {
    std::vector<Note> shown;
    if (!pending.systemLocations().empty()) {
        shown.push_back(
            {"archivebox", screenText("System copies in /Library will be moved safely to "
                                      "/Library/Audio/Plug-In Backups/ (requires "
                                      "administrator approval).")});
    }
    if (!pending.userLocations().empty()) {
        shown.push_back(
            {"trash", screenText("User copies in ~/Library will be moved to your Trash.")});
    }
    shown.push_back(
        {"info.circle", screenText("Presets, sample libraries, and vendor license files "
                                   "are left untouched. Quit your DAW before "
                                   "uninstalling.")});
    return shown;
}

QString confirmTitle(const PendingUninstall& pending) {
    // A single system copy is enough for the authenticating title, even when the other copies go
    // to the Trash.
    return pending.systemLocations().empty() ? screenText("Move to Trash")
                                             : screenText("Authenticate & Remove");
}

QString cancelTitle() {
    return screenText("Cancel");
}

} // namespace bramlet::UninstallSheet
