#include "app/ui/FileDialogPanels.hpp"

#include "app/ui/ItemChooserDialog.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace bramlet {

namespace {

#if defined(__APPLE__) && !defined(BRAMLET_SIMULATED_MAC)
// Not yet built on a Mac. The system's own panel serves every request Qt's native dialog can
// express; files and folders chosen together, and a message above the list, need the widget
// dialog.
bool nativeOpenPanelServes(const OpenPanelRequest& request) {
    return !(request.canChooseFiles && request.canChooseDirectories) && request.message.empty() &&
           !request.treatsFilePackagesAsDirectories;
}

std::vector<QUrl> chooseInNativeOpenPanel(const OpenPanelRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog.setObjectName("openPanel");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(!request.canChooseFiles           ? QFileDialog::Directory
                       : request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
    dialog.setDirectory(QDir::home());
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QList<QUrl> chosen = dialog.selectedUrls();
    return {chosen.begin(), chosen.end()};
}
#endif

} // namespace

std::vector<QUrl> FileDialogPanels::chooseToOpen(const OpenPanelRequest& request) {
#if defined(__APPLE__) && !defined(BRAMLET_SIMULATED_MAC)
    if (nativeOpenPanelServes(request)) {
        return chooseInNativeOpenPanel(request);
    }
#endif
    ItemChooserDialog dialog(request, QApplication::activeWindow());
    // Like the save panel: start in the user's home, never in whatever folder the program was
    // started from.
    dialog.setDirectory(QDir::home());
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.chosenUrls();
}

std::optional<std::filesystem::path>
FileDialogPanels::chooseToSave(const SavePanelRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog.setObjectName("savePanel");
#if !defined(__APPLE__) || defined(BRAMLET_SIMULATED_MAC)
    // The same widget dialog as the open panel, so both look alike off the Mac; a Mac build
    // shows the system's save panel.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList patterns;
    for (const std::string& extension : request.allowedExtensions) {
        patterns << "*." + QString::fromStdString(extension);
    }
    if (!patterns.isEmpty()) {
        dialog.setNameFilter(patterns.join(' '));
        dialog.setDefaultSuffix(QString::fromStdString(request.allowedExtensions.front()));
    }
    dialog.setDirectory(QDir::home());
    dialog.selectFile(QString::fromStdString(request.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace bramlet
