/*
 * Wires the view models, the delegate and the windows together and carries out quitting. The close
 * button and the quit action lead to requestQuit, which asks the delegate and then calls
 * terminate; the session manager's request goes through commitData and gets only an answer. The
 * flag terminating_ links these paths: once set, the main window may close and no further question
 * is asked.
 */
#include "app/shell/BramletApp.hpp"

#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "app/shell/AboutWindow.hpp"
#include "app/shell/AppHooks.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/MainWindow.hpp"

#include "Vessik/base/InfoPlist.hpp"

#include <QAction>
#include <QGuiApplication>
#include <QSessionManager>

namespace bramlet {

// The services are copied, not moved, because the view models are built from them in the same call
// and the order of evaluating arguments is unspecified.
BramletApp::BramletApp(AppServices services, std::filesystem::path infoPlist,
                       std::function<void()> endEventLoop)
    : BramletApp(services, std::move(infoPlist), std::move(endEventLoop),
                 std::make_unique<BatchInstallerViewModel>(services),
                 std::make_unique<PluginAuditorViewModel>(services)) {}

BramletApp::BramletApp(AppServices services, std::filesystem::path infoPlist,
                       std::function<void()> endEventLoop,
                       std::unique_ptr<BatchInstallerViewModel> batchViewModel,
                       std::unique_ptr<PluginAuditorViewModel> auditorViewModel)
    : services_(services), infoPlist_(std::move(infoPlist)), endEventLoop_(std::move(endEventLoop)),
      delegate_(services.alerts), batchViewModel_(std::move(batchViewModel)),
      auditorViewModel_(std::move(auditorViewModel)), mainWindow_(std::make_unique<MainWindow>()) {
    mainWindow_->setContent(new ContentView(*batchViewModel_, *auditorViewModel_, services_,
                                            [this] { openAboutWindow(); }));
    // Connected before start shows the window, so its first appearance is not missed.
    connect(mainWindow_.get(), &MainWindow::appeared, this,
            [this] { connectAppHooks(delegate_, *batchViewModel_, *auditorViewModel_); });
    connect(mainWindow_->aboutAction(), &QAction::triggered, this, &BramletApp::openAboutWindow);
    connect(mainWindow_->quitAction(), &QAction::triggered, this, &BramletApp::requestQuit);
    // The first close request runs the whole quit sequence. If the delegate refuses, terminating_
    // stays false and the window remains open; if it agrees, the flag is already true when it is
    // returned.
    mainWindow_->mayClose = [this] {
        if (!terminating_) {
            requestQuit();
        }
        return terminating_;
    };
    // However the event loop ends (a signal, the platform), the end's work runs once.
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { delegate_.applicationWillTerminate(); });
    // The session manager must be answered before the signal returns, so the slot has to run
    // directly and not be queued.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &BramletApp::commitData,
            Qt::DirectConnection);
}

// The about window is created without a parent, so it is deleted here if still open; when it is
// already gone the QPointer is null and the delete does nothing.
BramletApp::~BramletApp() {
    delete aboutWindow_.data();
}

void BramletApp::start() {
    mainWindow_->show();
}

AboutWindow* BramletApp::aboutWindow() const {
    return aboutWindow_;
}

void BramletApp::openAboutWindow() {
    if (!aboutWindow_) {
        // Read afresh for each window: an updated bundle shows its new version.
        const AboutPresenter::BundleVersion version{
            vessik::InfoPlist::stringFromFile(infoPlist_, "CFBundleShortVersionString"),
            vessik::InfoPlist::stringFromFile(infoPlist_, "CFBundleVersion")};
        aboutWindow_ = new AboutWindow(version, services_.workspace);
        // Closing deletes the window, which clears the QPointer, so the next opening builds a new
        // one. While it exists, it is only brought to the front.
        aboutWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

void BramletApp::requestQuit() {
    // Checking terminating_ first keeps the delegate from asking again once quitting is under way.
    if (terminating_ || !delegate_.applicationShouldTerminate()) {
        return;
    }
    terminate();
}

bool BramletApp::mayEndSession(bool mayInteract) {
    if (!mayInteract) {
        return !delegate_.installationRunning();
    }
    // A quit already agreed to is not questioned a second time.
    return terminating_ || delegate_.applicationShouldTerminate();
}

void BramletApp::terminate() {
    // Set before anything else, so that a close request arriving during the steps below is let
    // through.
    terminating_ = true;
    delegate_.applicationWillTerminate();
    endEventLoop_();
}

void BramletApp::commitData(QSessionManager& manager) {
    // Read once, so that the decision and the release below rest on the same answer.
    const bool interacts = manager.allowsInteraction();
    if (!mayEndSession(interacts)) {
        manager.cancel();
    }
    if (interacts) {
        // Hands the permission to interact back to the session manager, after any alert has been
        // answered.
        manager.release();
    }
}

} // namespace bramlet
