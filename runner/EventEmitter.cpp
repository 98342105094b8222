/*
 * Builds runner events and appends them as encoded lines to the event file. The two builders only
 * fill in fields; nothing is written until emit is called, which handles one event at a time under
 * its lock.
 */
#include "runner/EventEmitter.hpp"

#include "Vessik/protocol/EventFile.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

namespace kestrane {

EventEmitter::EventEmitter(std::filesystem::path eventsPath, std::optional<uid_t> runOwner)
    : eventsPath_(std::move(eventsPath)), runOwner_(runOwner) {}

void EventEmitter::emit(const vessik::RunnerEvent& event) {
    const std::lock_guard guard(lock_);
    if (!runOwner_) {
        return;
    }
    std::string line;
    try {
        line = vessik::RunnerProtocol::eventLine(event);
    } catch (const std::exception&) {
        // The caller is not told of an event that cannot be encoded, so a bad message does not end
        // the run.
        return;
    }
    vessik::EventFile::append(eventsPath_, line, *runOwner_);
}

vessik::RunnerEvent makeEvent(vessik::RunnerEvent::Kind kind, std::string message) {
    vessik::RunnerEvent event;
    event.timestamp = vessik::Date::now();
    event.kind = kind;
    event.message = std::move(message);
    return event;
}

vessik::RunnerEvent planEvent(vessik::RunnerEvent::Kind kind, const vessik::Uuid& planID,
                              std::string message) {
    vessik::RunnerEvent event = makeEvent(kind, std::move(message));
    event.planID = planID;
    return event;
}

} // namespace kestrane
