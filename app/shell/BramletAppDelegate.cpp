/*
 * Refuses to quit while an installation runs, and runs the end-of-program callback. A refused quit
 * presents an alert and counts it as up until present() returns, so a state change arriving in the
 * meantime can dismiss it once the installation has ended.
 */
#include "app/shell/BramletAppDelegate.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet {

Alert BramletAppDelegate::installationRunningAlert() {
    return {.style = Alert::Style::warning,
            .message = screenText("An installation is still running").toStdString(),
            .informativeText =
                screenText("Quitting now could leave a plugin partly installed. Use Stop After "
                           "Current Package, then quit when it finishes.")
                    .toStdString(),
            .buttons = {screenText("Keep Installing").toStdString()}};
}

bool BramletAppDelegate::applicationShouldTerminate() {
    if (!installationRunning()) {
        return true;
    }
    // The alert offers no way to quit anyway: whichever way it is closed, the batch goes on.
    ++guardsShown_;
    alerts_.present(installationRunningAlert());
    --guardsShown_;
    return false;
}

void BramletAppDelegate::installationStateChanged() {
    if (guardsShown_ > 0 && !installationRunning()) {
        alerts_.dismiss();
    }
}

void BramletAppDelegate::applicationWillTerminate() {
    if (terminated_) {
        return;
    }
    // Set before the callback runs, so reaching the end again from inside onTerminate returns at
    // once instead of running it twice.
    terminated_ = true;
    if (onTerminate) {
        onTerminate();
    }
}

} // namespace bramlet
