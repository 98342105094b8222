/*
 * Decides whether a drag may be dropped and what the highlight says, from the run flag and the
 * offered URLs alone. The acceptance test uses the same filter that yields the files.
 */
#include "app/models/batch/DropHighlightPresenter.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet::DropHighlightPresenter {

bool showsDropHighlight(bool isDropTargeted, bool isInstalling) {
    return isDropTargeted && !isInstalling;
}

QString dropHighlightText(bool hasInputs) {
    return hasInputs ? screenText("Drop to Add Installers or Folders to Queue")
                     : screenText("Drop Installers or Folders to Scan");
}

std::vector<QUrl> droppableFileURLs(const std::vector<QUrl>& offered) {
    std::vector<QUrl> files;
    for (const QUrl& url : offered) {
        // A file URL with no path is refused too, as it names nothing to scan.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            files.push_back(url);
        }
    }
    return files;
}

bool acceptsDrop(bool isInstalling, const std::vector<QUrl>& offered) {
    return !isInstalling && !droppableFileURLs(offered).empty();
}

} // namespace bramlet::DropHighlightPresenter
