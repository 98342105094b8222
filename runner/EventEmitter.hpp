// The runner's only channel back to the application: one JSON line per event, appended to the
// event file that the application made in its run folder.
//
// The file lies where the user can write, so every append re-tests it (Vessik's EventFile rules)
// and, beyond those, writes only into a file owned by the user who owns the run, and only when
// the path is the run's own event file (runEventFileOwner): root never appends to somebody
// else's file, nor to another run's, because a path on its command line names it.
#pragma once

#include "Vessik/base/Uuid.hpp"
#include "Vessik/model/RunnerEvent.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kestrane {

class EventEmitter {
public:
    // `runOwner` absent (the path is not the run's own event file): nothing is ever written.
    EventEmitter(std::filesystem::path eventsPath, std::optional<uid_t> runOwner);
    EventEmitter(const EventEmitter&) = delete;
    EventEmitter& operator=(const EventEmitter&) = delete;

    // Never fails: an event that cannot be written is dropped without a word, and the exit
    // status still tells the outcome.
    void emit(const vessik::RunnerEvent& event);

private:
    std::filesystem::path eventsPath_;
    std::optional<uid_t> runOwner_;
    std::mutex lock_; // one whole append (encode, open, test, write, close) at a time
};

// An event stamped now, with its message and no other optional field.
vessik::RunnerEvent makeEvent(vessik::RunnerEvent::Kind kind, std::string message);
// The events from inside one plan: its id and a message, no index or total.
vessik::RunnerEvent planEvent(vessik::RunnerEvent::Kind kind, const vessik::Uuid& planID,
                              std::string message);

} // namespace kestrane
