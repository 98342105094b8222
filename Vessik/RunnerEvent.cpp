/*
 * Translates event kinds to their wire texts and back through one shared table, so both directions
 * agree.
 */
#include "Vessik/RunnerEvent.hpp"

namespace vessik {

namespace {

// The position is the enumerator's value: reordering Kind without this table would pair kinds with
// wrong texts.
constexpr std::string_view kindTexts[] = {"batchStarted", "planStarted",      "log",
                                          "heartbeat",    "stopAcknowledged", "planSucceeded",
                                          "planFailed",   "batchCompleted"};

} // namespace

std::string_view textValue(RunnerEvent::Kind kind) {
    return kindTexts[static_cast<std::size_t>(kind)];
}

std::optional<RunnerEvent::Kind> runnerEventKindFromText(std::string_view text) {
    for (std::size_t i = 0; i < std::size(kindTexts); ++i) {
        if (kindTexts[i] == text) {
            return static_cast<RunnerEvent::Kind>(i);
        }
    }
    // An unknown text gives an empty result, no exception.
    return std::nullopt;
}

} // namespace vessik
