// The program's main-thread poster: queued calls on an object that lives on the main thread, so
// steps run in posting order inside the event loop.
#pragma once

#include "app/models/MainThreadPoster.hpp"

#include <QObject>

namespace bramlet {

class QtMainThreadPoster final : public MainThreadPoster {
public:
    // Must be constructed on the main thread.
    QtMainThreadPoster();
    void post(std::function<void()> step) override;

private:
    QObject context_;
};

} // namespace bramlet
