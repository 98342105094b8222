// The current time, injected so that tests fix the dates in file names and reports.
#pragma once

#include <chrono>

namespace bramlet {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

} // namespace bramlet
