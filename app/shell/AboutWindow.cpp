/*
 * Wraps an AboutView in a top-level window whose layout keeps it at the size of that content.
 */
#include "app/shell/AboutWindow.hpp"

#include "app/models/shell/AboutPresenter.hpp"
#include "app/shell/AboutView.hpp"

#include <QVBoxLayout>

namespace bramlet {

// Qt::Window makes this a window of its own even when a parent is given; the parent then only owns
// it.
AboutWindow::AboutWindow(const AboutPresenter::BundleVersion& version, Workspace& workspace,
                         QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("aboutWindow");
    setWindowTitle(AboutPresenter::windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows its content and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new AboutView(version, workspace, this));
}

} // namespace bramlet
