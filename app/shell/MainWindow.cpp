#include "app/shell/MainWindow.hpp"

#include "app/models/ScreenText.hpp"
#include "app/shell/ContentView.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

namespace bramlet {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("mainWindow");
    QMenu* application = menuBar()->addMenu(screenText("Bramlet"));
    application->setObjectName("applicationMenu");

    // The standard application-information item's place: AboutRole puts it in the application
    // menu where the platform has one.
    aboutAction_ = application->addAction(screenText("About Bramlet"));
    aboutAction_->setObjectName("aboutAction");
    aboutAction_->setMenuRole(QAction::AboutRole);

    application->addSeparator();
    quitAction_ = application->addAction(screenText("Quit Bramlet"));
    quitAction_->setObjectName("quitAction");
    quitAction_->setMenuRole(QAction::QuitRole);
    // Spelt out: the standard Quit binding is empty on platforms without a desktop theme (the
    // offscreen and VNC ones); Ctrl is the Command key on the Mac.
    quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Ctrl+Q works from every window of the application, the about window included.
    quitAction_->setShortcutContext(Qt::ApplicationShortcut);
}

void MainWindow::setContent(ContentView* content) {
    content_ = content;
    setCentralWidget(content);
    setWindowTitle(content->navigationTitle());
    connect(content, &ContentView::navigationTitleChanged, this, &QWidget::setWindowTitle);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    emit appeared();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (mayClose && !mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace bramlet
