/*
 * Answers now() from the system's wall clock, which can jump when the time is set.
 */
#pragma once

#include "app/models/Clock.hpp"

namespace bramlet {

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
};

} // namespace bramlet
