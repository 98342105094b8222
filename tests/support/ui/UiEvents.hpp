// Waiting in UI tests without sleeping on a guess: the event loop turns until a condition holds
// or the time is up.
#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace bramlet::test {

// Turns the event loop until `condition` answers true; false when `limit` passed first.
bool turnEventLoopUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(5));

// Runs `action` on the modal widget that the next modal loop shows (an alert or a panel), from
// inside that loop. Answers with a null widget when none appears within the limit.
void whenModalShows(std::function<void(QWidget* modal)> action,
                    std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace bramlet::test
