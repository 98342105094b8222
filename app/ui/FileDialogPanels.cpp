#include "app/ui/FileDialogPanels.hpp"

#include "app/ui/ItemChooserDialog.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace bramlet {

std::vector<QUrl> FileDialogPanels::chooseToOpen(const OpenPanelRequest& request) {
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
    dialog.setOption(QFileDialog::DontUseNativeDialog);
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
