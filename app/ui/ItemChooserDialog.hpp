// The open panel: one dialog that chooses files and folders together when asked to, with
// bundles and installer packages (folders with a bundle extension) chosen as one item rather
// than opened, unless the request treats them as folders.
//
// In a mixed request, "Open" and Return choose what is selected in the list, folders included;
// a double click opens a plain folder and chooses a bundle.
#pragma once

#include "app/models/FilePanels.hpp"

#include <QFileDialog>

class QAbstractItemView;

namespace bramlet {

class ItemChooserDialog final : public QFileDialog {
    Q_OBJECT
public:
    ItemChooserDialog(const OpenPanelRequest& request, QWidget* parent = nullptr);

    std::vector<QUrl> chosenUrls() const { return chosen_; }

    // Folders that are chosen as one item: plug-in bundles, packages and applications.
    static bool isFilePackage(const QString& path);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList selectedInView() const;
    QAbstractItemView* visibleView() const;

    OpenPanelRequest request_;
    std::vector<QUrl> chosen_;
};

} // namespace bramlet
