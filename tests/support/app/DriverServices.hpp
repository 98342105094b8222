// The services a driver hands its view model: the real main-thread poster, worker threads and
// clock, and fakes for the alerts, panels, clipboard and workspace, which no user answers.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/models/QtMainThreadPoster.hpp"
#include "app/models/SystemClock.hpp"
#include "app/models/ThreadWorker.hpp"

#include "tests/support/app/FakeServices.hpp"

namespace bramlet::test {

struct DriverServices {
    QtMainThreadPoster mainThread;
    ThreadWorkerFactory workers;
    SystemClock clock;
    FakeAlerts alerts;
    FakePanels panels;
    FakeClipboard clipboard;
    FakeWorkspace workspace;

    AppServices services() {
        return {mainThread, workers, clock, alerts, panels, clipboard, workspace};
    }
};

} // namespace bramlet::test
