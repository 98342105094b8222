// The application's delegate: the quit guard and the work done as the program ends.
//
// Both callbacks are absent until the main window first appears (connectAppHooks sets them):
// before that, quitting ends at once and closes nothing.
#pragma once

#include "app/models/AlertPresenter.hpp"

#include <functional>

namespace bramlet {

class BramletAppDelegate {
public:
    explicit BramletAppDelegate(AlertPresenter& alerts) : alerts_(alerts) {}

    std::function<void()> onTerminate;
    std::function<bool()> isInstalling;

    // The quit guard: true when the application may end now. While a batch installs it shows
    // the alert (its only button keeps installing) and answers false; every attempt asks anew.
    bool applicationShouldTerminate();

    // Whether isInstalling is set and answers true.
    bool installationRunning() const { return isInstalling && isInstalling(); }

    // Runs onTerminate, once, however many ways the end is reached.
    void applicationWillTerminate();

    static Alert installationRunningAlert();

private:
    AlertPresenter& alerts_;
    bool terminated_ = false;
};

} // namespace bramlet
