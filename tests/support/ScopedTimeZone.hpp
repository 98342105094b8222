// The process's local time zone set for one test and put back afterwards.
#pragma once

#include "tests/support/ScopedVariable.hpp"

#include <ctime>
#include <optional>

namespace bramlet::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : variable_(std::in_place, "TZ", zone) { ::tzset(); }
    ~ScopedTimeZone() {
        variable_.reset();
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedVariable> variable_;
};

} // namespace bramlet::test
