// Moves work onto the main thread. Background threads post results here; the view models apply
// them on the main thread. Tests replace it with a queue they step by hand.
#pragma once

#include <functional>

namespace bramlet {

class MainThreadPoster {
public:
    virtual ~MainThreadPoster() = default;
    // Callable from any thread; `step` runs later on the main thread, steps in posting order.
    virtual void post(std::function<void()> step) = 0;
};

} // namespace bramlet
