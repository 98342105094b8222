/*
 * Words the confirmation sheet from a pending uninstall. The notes and the button both depend on
 * how the request's locations split into system and user copies, so the sheet describes the same
 * copies that userLocations and systemLocations return.
 */
#include "app/models/auditor/AuditorUninstallSheetPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/PluralText.hpp"

namespace bramlet::AuditorUninstallSheetPresenter {

QString title(const PendingUninstall& pending) {
    return screenText("Uninstall %1?").arg(verbatim(pending.title));
}

QString countLine(const PendingUninstall& pending) {
    // The noun follows the number: two locations read "2 plugin bundles". Copies are counted, not
    // plug-ins, so one plug-in installed in two formats counts twice.
    const std::string count =
        vessik::pluralized(static_cast<std::int64_t>(pending.locations.size()), "plugin bundle");
    return screenText("The following %1 will be removed:").arg(verbatim(count));
}

std::vector<SymbolLabel> notes(const PendingUninstall& pending) {
    std::vector<SymbolLabel> shown;
    // Tested separately from the user copies, as one request can hold both. Such a request gets
    // three notes: system, user, then the general one.
    if (!pending.systemLocations().empty()) {
        shown.push_back({"archivebox", withUnbrokenPath(screenText("System copies in /Library will "
                                                                   "be moved safely to /Library/"
                                                                   "Audio/Plug-In Backups/ "
                                                                   "(requires administrator "
                                                                   "approval)."),
                                                        backupsFolder)});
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
    // One system copy is enough for the administrator wording, even when the other copies go to
    // the Trash.
    return pending.systemLocations().empty() ? screenText("Move to Trash")
                                             : screenText("Authenticate & Remove");
}

} // namespace bramlet::AuditorUninstallSheetPresenter
