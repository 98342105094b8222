// One rebuild per event-loop turn for the parts of a screen that read a view model's published
// properties. A view model announces a property before it changes (Observable::willChange); the
// coalescer marks every part that reads it and runs each marked part once, in the next turn,
// when the new values are in place. A burst of changes (a scan's log lines) costs one rebuild.
//
//   auto* rebuilds = new RebuildCoalescer(viewModel, this);
//   rebuilds->watch({"preview", "isScanning"}, [this] { rebuildPreview(); });
//   rebuilds->watch({"liveLogLines"}, [this] { rebuildLog(); });
//
// Parts run in the order they were watched. Property names are compared as texts.
#pragma once

#include "app/models/Observable.hpp"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace bramlet {

class RebuildCoalescer final : public QObject {
    Q_OBJECT
public:
    RebuildCoalescer(Observable& model, QObject* parent);

    void watch(std::vector<std::string> properties, std::function<void()> rebuild);

    // Runs the marked parts now (the queued turn then finds nothing to do).
    void flush();
    bool hasPending() const;

private:
    void markChanged(const char* property);

    struct Part {
        std::vector<std::string> properties;
        std::function<void()> rebuild;
        bool dirty = false;
    };
    std::vector<Part> parts_;
    bool scheduled_ = false;
};

} // namespace bramlet
