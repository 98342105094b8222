/*
 * Adapts Qt's widget file dialog so that a selected folder can be the answer instead of a place to
 * go. The constructor translates the request into dialog and view settings and installs this
 * object as event filter on the file views. Return and double clicks caught there end in accept(),
 * which either takes the paths selected in the visible view or leaves the decision to QFileDialog.
 * Both routes fill chosen_, which the caller reads after the dialog was accepted.
 */
#include "app/ui/ItemChooserDialog.hpp"

#include "Vessik/model/PlugInFormat.hpp"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>

namespace bramlet {

namespace {

bool mixed(const OpenPanelRequest& request) {
    return request.canChooseFiles && request.canChooseDirectories;
}

} // namespace

ItemChooserDialog::ItemChooserDialog(const OpenPanelRequest& request, QWidget* parent)
    : QFileDialog(parent), request_(request) {
    setObjectName("openPanel");
    // The widget dialog, on a Mac too: its list is what lets files and folders be chosen together
    // and shows the message; the panels choose the system's own dialog where it serves.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(QString::fromStdString(request.title));
    if (!request.canChooseFiles) {
        setFileMode(QFileDialog::Directory);
    } else {
        setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                    : QFileDialog::ExistingFile);
    }
    if (!request.message.empty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            auto* message = new QLabel(QString::fromStdString(request.message), this);
            message->setObjectName("openPanelMessage");
            message->setWordWrap(true);
            // rowCount() is one past the last used row, so the label gets a row of its own across
            // every column.
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    // These are the dialog's own list and detail views, found by object name. Key presses reach
    // the view but mouse events reach its viewport, so the filter goes on both.
    for (auto* view : findChildren<QAbstractItemView*>()) {
        if (view->objectName() == "listView" || view->objectName() == "treeView") {
            view->setSelectionMode(request.allowsMultipleSelection
                                       ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
            view->installEventFilter(this);
            view->viewport()->installEventFilter(this);
        }
    }
}

// Only an existing directory counts: a folder "Setup.PKG" passes through its lowercased suffix,
// while a plain file of that name does not. Names that formatFromPath recognises pass before the
// suffix is looked at.
bool ItemChooserDialog::isFilePackage(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) {
        return false;
    }
    const std::string name = info.fileName().toStdString();
    if (vessik::formatFromPath(name)) {
        return true;
    }
    const QString suffix = info.suffix().toLower();
    return suffix == "pkg" || suffix == "mpkg" || suffix == "app" || suffix == "bundle";
}

QAbstractItemView* ItemChooserDialog::visibleView() const {
    for (auto* view : findChildren<QAbstractItemView*>()) {
        // Visibility is asked relative to the dialog, which singles out the view of the current
        // mode even while the dialog itself is not on screen.
        if ((view->objectName() == "listView" || view->objectName() == "treeView") &&
            view->isVisibleTo(this)) {
            return view;
        }
    }
    return nullptr;
}

QStringList ItemChooserDialog::selectedInView() const {
    QStringList paths;
    QAbstractItemView* view = visibleView();
    if (!view || !view->selectionModel()) {
        return paths;
    }
    // One index per selected row, so the further columns of the detail view do not repeat a file.
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
        const QString path = index.data(QFileSystemModel::FilePathRole).toString();
        if (!path.isEmpty() && !paths.contains(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// A files-only request shows the two routes. With "Synth.bundle" and "notes.txt" selected, the
// bundle turns choosesFolders on and both are taken; with "notes.txt" alone, QFileDialog decides.
// An empty selection goes to QFileDialog too, even in a mixed request.
void ItemChooserDialog::accept() {
    const QStringList selected = selectedInView();
    const bool choosesFolders = mixed(request_) || (!request_.treatsFilePackagesAsDirectories &&
                                                    std::any_of(selected.begin(), selected.end(),
                                                                &ItemChooserDialog::isFilePackage));
    if (choosesFolders && !selected.isEmpty()) {
        chosen_.clear();
        for (const QString& path : selected) {
            const bool folder = QFileInfo(path).isDir();
            if ((folder && !request_.canChooseDirectories && !isFilePackage(path)) ||
                (!folder && !request_.canChooseFiles)) {
                // Returning without calling a base accept() keeps the dialog open; one refused
                // item holds back the whole selection.
                return; // nothing of a kind the request refuses is chosen
            }
            chosen_.push_back(QUrl::fromLocalFile(path));
        }
        // Skips QFileDialog::accept(), which in a file mode would enter a selected folder rather
        // than choose it.
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
    // QFileDialog::accept() may merely enter a folder or report a missing file and stay open, so
    // the URLs are copied only once the dialog was really accepted.
    if (result() == QDialog::Accepted) {
        chosen_.clear();
        for (const QUrl& url : selectedUrls()) {
            chosen_.push_back(url);
        }
    }
}

bool ItemChooserDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && mixed(request_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !selectedInView().isEmpty()) {
            accept();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && !request_.treatsFilePackagesAsDirectories) {
        QAbstractItemView* view = visibleView();
        // The click position is in viewport coordinates, so indexAt() is right only for events of
        // the visible view's viewport.
        if (view && watched == view->viewport()) {
            const QModelIndex index =
                view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            const QString path = index.data(QFileSystemModel::FilePathRole).toString();
            if (index.isValid() && isFilePackage(path)) {
                // accept() reads the selection, not the click, so the package must be selected
                // first; clearing drops whatever else was selected.
                view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
                accept();
                // Consuming the event keeps the view from also opening the folder.
                return true;
            }
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

} // namespace bramlet
