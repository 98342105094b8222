// The application's delegate: the quit guard and the work done as the program ends.
//
// Both callbacks are absent until the main window first appears (connectAppHooks sets them):
// before that, quitting ends at once and closes nothing.
#pragma once

#include "app/models/AlertPresenter.hpp"

#include <QMetaObject>

#include <functional>

namespace bramlet {

class BramletAppDelegate {
public:
    explicit BramletAppDelegate(AlertPresenter& alerts) : alerts_(alerts) {}

    std::function<void()> onTerminate;
    std::function<bool()> isInstalling;
    // The hooks' watch of the batch view model's isInstalling, replaced with them.
    QMetaObject::Connection installingWatch;

    // The quit guard: true when the application may end now. While a batch installs it shows
    // the alert (its only button keeps installing) and answers false; every attempt asks anew.
    bool applicationShouldTerminate();

    // Closes the quit guard's alert when it is up and no installation runs any more: the alert
    // says one is running. The hooks call it after each change of isInstalling.
    void installationStateChanged();

    // Whether isInstalling is set and answers true.
    bool installationRunning() const { return isInstalling && isInstalling(); }

    // Runs onTerminate, once, however many ways the end is reached.
    void applicationWillTerminate();

    static Alert installationRunningAlert();

private:
    AlertPresenter& alerts_;
    bool terminated_ = false;
    int guardsShown_ = 0;
};

} // namespace bramlet
