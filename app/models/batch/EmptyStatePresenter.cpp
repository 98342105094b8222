/*
 * Supplies the fixed texts and symbols shown before anything is queued; it takes no input and
 * keeps no state.
 */
#include "app/models/batch/EmptyStatePresenter.hpp"

namespace bramlet::EmptyStatePresenter {

QString title() {
    return screenText("Drop Plugin Installers or Folders Here");
}

// The extensions are plain text, not derived from the code that accepts files, so a change to the
// accepted kinds has to be repeated here.
QString detail() {
    return screenText("Drop one or more .pkg, .mpkg, .dmg, .zip files, loose plugins (.component, "
                      ".vst3, .vst, .aaxplugin, .clap), or whole folders.");
}

QString chooseTitle() {
    return screenText("Choose Installers or Folder…");
}

std::vector<SymbolLabel> assurances() {
    return {
        {"checkmark.shield",
         screenText("Signature & notarization verified before parsing package metadata")},
        {"slider.horizontal.3",
         screenText("Automatically keeps formats you already use, flags downgrades & conflicts")},
        {"doc.badge.gearshape",
         screenText("Verifies installed plugin versions on disk after each package")},
    };
}

} // namespace bramlet::EmptyStatePresenter
