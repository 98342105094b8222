// The application: owns the two view models for the life of the process, its delegate, the one
// main window and the one about window, and routes every way of quitting through the quit
// guard: the main window's close button, Quit (Ctrl+Q) and the session manager's end.
//
// There is one main window only: the confirmation sheet and the other prompts are view-model
// state, and several windows would all present them at once.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/shell/BramletAppDelegate.hpp"
#include "app/ui/FontDatabaseLoader.hpp"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>

class QSessionManager;

namespace bramlet {

class AboutWindow;
class BatchInstallerViewModel;
class MainWindow;
class PluginAuditorViewModel;

class BramletApp final : public QObject {
    Q_OBJECT
public:
    // `infoPlist` is the bundle's Contents/Info.plist (the about window's version);
    // `endEventLoop` ends the program's event loop once quitting goes ahead.
    BramletApp(AppServices services, std::filesystem::path infoPlist,
               std::function<void()> endEventLoop);
    // With view models made elsewhere: tests hand in view models over fakes.
    BramletApp(AppServices services, std::filesystem::path infoPlist,
               std::function<void()> endEventLoop,
               std::unique_ptr<BatchInstallerViewModel> batchViewModel,
               std::unique_ptr<PluginAuditorViewModel> auditorViewModel);
    ~BramletApp() override;

    // Shows the main window.
    void start();

    void openAboutWindow();
    // Asks the quit guard and ends the application when it agrees.
    void requestQuit();
    // The session manager's question: false cancels the end of the session. Without leave to
    // interact no alert can be shown and the end is refused all the same while a batch installs.
    bool mayEndSession(bool mayInteract = true);

    BramletAppDelegate& delegate() { return delegate_; }
    BatchInstallerViewModel& batchViewModel() { return *batchViewModel_; }
    PluginAuditorViewModel& auditorViewModel() { return *auditorViewModel_; }
    MainWindow& mainWindow() { return *mainWindow_; }
    AboutWindow* aboutWindow() const;

private:
    void terminate();
    void commitData(QSessionManager& manager);

    // First: the fonts are read while everything else is made.
    FontDatabaseLoader fonts_;
    AppServices services_;
    std::filesystem::path infoPlist_;
    std::function<void()> endEventLoop_;
    BramletAppDelegate delegate_;
    // Declared before the windows, so the windows (whose screens read them) go first.
    std::unique_ptr<BatchInstallerViewModel> batchViewModel_;
    std::unique_ptr<PluginAuditorViewModel> auditorViewModel_;
    std::unique_ptr<MainWindow> mainWindow_;
    QPointer<AboutWindow> aboutWindow_;
    bool terminating_ = false;
};

} // namespace bramlet
