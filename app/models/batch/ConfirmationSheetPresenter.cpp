/*
 * Supplies the fixed wording of the confirmation sheet, with the package count as its one variable
 * part. Nothing here holds state or starts a run; the functions can be called in any order.
 */
#include "app/models/batch/ConfirmationSheetPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/PluralText.hpp"

namespace bramlet::ConfirmationSheetPresenter {

QString title(std::size_t installableCount) {
    // The number and its noun fill %1 as one piece, so the plural form is chosen by pluralized and
    // not by the sentence around it.
    return screenText("Ready to Install %1")
        .arg(verbatim(vessik::pluralized(static_cast<std::int64_t>(installableCount), "Package")));
}

QString windowTitle() {
    return screenText("Install");
}

QString checklistHeading() {
    return screenText("Before proceeding:");
}

QString confirmTitle() {
    return screenText("Authenticate & Install");
}

// The order here is the order of the returned list.
std::vector<SymbolLabel> checklist() {
    return {
        {"speaker.slash",
         screenText("Quit Logic Pro, Ableton Live, Pro Tools, Reaper, or any other audio host.")},
        {"externaldrive", screenText("Back up custom presets and review vendor licenses first.")},
        {"lock.shield", screenText("Installations run sequentially under a single administrator "
                                   "prompt and cannot be automatically rolled back.")},
        {"archivebox",
         withUnbrokenPath(
             screenText("Replaced loose plugins are backed up to /Library/Audio/Plug-In Backups/."),
             backupsFolder)},
    };
}

} // namespace bramlet::ConfirmationSheetPresenter
