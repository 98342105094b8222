// Waiting in tests for what another thread or process does: the condition is asked again every
// few milliseconds until it holds or the time is up.
#pragma once

#include <chrono>
#include <functional>

namespace bramlet::test {

// True as soon as the condition holds; false when it still does not after `timeout`.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace bramlet::test
