// The one main window: the content view, the application menu ("About Bramlet", "Quit") and the
// close button, which asks to quit the application as a whole.
#pragma once

#include <QMainWindow>

#include <functional>

class QAction;

namespace bramlet {

class ContentView;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Takes the content; the window's title follows the content's navigation title.
    void setContent(ContentView* content);
    ContentView* content() const { return content_; }

    QAction* aboutAction() const { return aboutAction_; }
    QAction* quitAction() const { return quitAction_; }

    // Asked when the close button is pressed: true lets the window close.
    std::function<bool()> mayClose;

signals:
    // Each time the window is shown (the hooks are connected anew).
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ContentView* content_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* quitAction_ = nullptr;
};

} // namespace bramlet
