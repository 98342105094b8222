// Waiting in UI tests without sleeping on a guess: the event loop turns until a condition holds
// or the time is up, or a screen is brought to where the next turn would leave it.
#pragma once

#include <QApplication>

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

// The next event-loop turn of a screen (anything with flushRebuilds()): the queued events are
// handled, the coalesced rebuilds run, and the widgets they replaced are gone.
template <typename Screen> void settle(Screen& screen) {
    QApplication::processEvents();
    screen.flushRebuilds();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace bramlet::test
