// One rebuild per event-loop turn for the parts of a screen that read a view model's published
// properties. A view model announces a property before it changes (Observable::willChange); the
// coalescer marks every part that reads it and runs each marked part once, in the next turn,
// when the new values are in place. A burst of changes (a scan's log lines) costs one rebuild.
//
//   auto* rebuilds = new RebuildCoalescer(viewModel, this);
//   rebuilds->watch({model.preview, model.isScanning}, [this] { rebuildPreview(); });
//   rebuilds->watch({model.liveLogLines}, [this] { rebuildLog(); });
//
// Parts run in the order they were watched. A part names the published properties themselves,
// so a misspelt or renamed one does not compile; they must be the watched model's own.
#pragma once

#include "app/models/Observable.hpp"

#include <QObject>

#include <functional>
#include <initializer_list>
#include <vector>

namespace bramlet {

class RebuildCoalescer final : public QObject {
    Q_OBJECT
public:
    RebuildCoalescer(Observable& model, QObject* parent);

    using Properties = std::initializer_list<std::reference_wrapper<const PublishedProperty>>;
    void watch(Properties properties, std::function<void()> rebuild);

    // Runs the marked parts now (the queued turn then finds nothing to do).
    void flush();
    bool hasPending() const;

private:
    void markChanged(const PublishedProperty* property);

    struct Part {
        std::vector<const PublishedProperty*> properties;
        std::function<void()> rebuild;
        bool dirty = false;
    };
    const Observable& model_;
    std::vector<Part> parts_;
    bool scheduled_ = false;
};

} // namespace bramlet
