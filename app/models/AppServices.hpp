// What the view models wait on or ask the desktop for, in one place: the program hands in the
// real services (app/ui), tests hand in fakes they step by hand (tests/support/app).
#pragma once

#include "app/models/AlertPresenter.hpp"
#include "app/models/Clipboard.hpp"
#include "app/models/Clock.hpp"
#include "app/models/FilePanels.hpp"
#include "app/models/MainThreadPoster.hpp"
#include "app/models/Worker.hpp"
#include "app/models/Workspace.hpp"

namespace bramlet {

struct AppServices {
    MainThreadPoster& mainThread;
    WorkerFactory& workers;
    const Clock& clock;
    AlertPresenter& alerts;
    FilePanels& panels;
    Clipboard& clipboard;
    Workspace& workspace;
};

} // namespace bramlet
