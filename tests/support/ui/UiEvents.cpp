/*
 * Both waits depend on the event loop: one turns it itself, the other leaves a polling timer
 * behind for a loop started later.
 */
#include "tests/support/ui/UiEvents.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace bramlet::test {

bool turnEventLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    // The condition is asked before the clock, so one that already holds succeeds even with a zero
    // limit.
    while (!condition()) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void whenModalShows(std::function<void(QWidget* modal)> action, std::chrono::milliseconds limit) {
    auto* poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, started, action, limit] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool shown = modal && modal->isVisible();
        if (!shown && started->elapsed() <= limit.count()) {
            return;
        }
        // Stopped first, as the action may turn the loop again. Deletion is deferred because this
        // lambda belongs to the timer's own connection.
        poll->stop();
        poll->deleteLater();
        action(shown ? modal : nullptr);
    });
    poll->start(5);
}

} // namespace bramlet::test
