// The real services the program hands its view models: the main-thread poster, owned worker
// threads, the system clock and the desktop's alerts, panels, clipboard and workspace. Made on
// the main thread after the QApplication, kept for the life of the process.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/models/QtMainThreadPoster.hpp"
#include "app/models/SystemClock.hpp"
#include "app/models/ThreadWorker.hpp"
#include "app/ui/DesktopWorkspace.hpp"
#include "app/ui/FileDialogPanels.hpp"
#include "app/ui/MessageBoxAlerts.hpp"
#include "app/ui/SystemClipboard.hpp"

namespace bramlet {

struct DesktopServices {
    QtMainThreadPoster mainThread;
    ThreadWorkerFactory workers;
    SystemClock clock;
    MessageBoxAlerts alerts;
    FileDialogPanels panels;
    SystemClipboard clipboard;
    DesktopWorkspace workspace;

    AppServices services() {
        return {mainThread, workers, clock, alerts, panels, clipboard, workspace};
    }
};

} // namespace bramlet
