/*
 * Queues each step for the thread context_ lives in, whichever thread posts it.
 */
#include "app/models/QtMainThreadPoster.hpp"

#include <QMetaObject>

namespace bramlet {

QtMainThreadPoster::QtMainThreadPoster() = default;

void QtMainThreadPoster::post(std::function<void()> step) {
    // Queued even when posted from that thread, so step never runs inside post.
    QMetaObject::invokeMethod(&context_, std::move(step), Qt::QueuedConnection);
}

} // namespace bramlet
