/*
 * Collects announced property changes as dirty marks and runs the affected rebuilds later, from
 * one queued call to flush(). Nothing is rebuilt inside the signal, because the model still holds
 * its old values then.
 */
#include "app/ui/RebuildCoalescer.hpp"

#include <QMetaObject>

#include <algorithm>

namespace bramlet {

RebuildCoalescer::RebuildCoalescer(Observable& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model, &Observable::willChange, this, &RebuildCoalescer::markChanged);
}

void RebuildCoalescer::watch(Properties properties, std::function<void()> rebuild) {
    Part part{{}, std::move(rebuild), false};
    for (const PublishedProperty& property : properties) {
        Q_ASSERT_X(&property.owner() == &model_, "RebuildCoalescer::watch",
                   "a property of another model never marks this screen's parts");
        // Only the address is kept and later compared with the one announced, so the property must
        // stay where it is.
        part.properties.push_back(&property);
    }
    parts_.push_back(std::move(part));
}

void RebuildCoalescer::markChanged(const PublishedProperty* property) {
    bool marked = false;
    for (Part& part : parts_) {
        if (std::find(part.properties.begin(), part.properties.end(), property) !=
            part.properties.end()) {
            part.dirty = true;
            marked = true;
        }
    }
    // Further changes before the flush only add marks to the call already queued.
    if (marked && !scheduled_) {
        scheduled_ = true;
        QMetaObject::invokeMethod(this, &RebuildCoalescer::flush, Qt::QueuedConnection);
    }
}

void RebuildCoalescer::flush() {
    // Reset before the rebuilds, so a change one of them causes can queue another turn.
    scheduled_ = false;
    // By index: a rebuild may watch further parts.
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (parts_[i].dirty) {
            // Cleared first, so a mark set by the rebuild itself is kept for the next flush.
            parts_[i].dirty = false;
            // A copy, so a rebuild that watches more parts cannot move the one running.
            const std::function<void()> rebuild = parts_[i].rebuild;
            rebuild();
        }
    }
}

bool RebuildCoalescer::hasPending() const {
    return std::any_of(parts_.begin(), parts_.end(), [](const Part& part) { return part.dirty; });
}

} // namespace bramlet
