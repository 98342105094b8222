/*
 * Maps event kinds to text and back through one shared table, so both directions agree.
 */
#include "Vessik/model/RunnerEvent.hpp"

#include "Vessik/base/EnumText.hpp"

namespace vessik {

namespace {

// The position is the enum's value: planFailed is 6, so its text must stay at index 6.
constexpr std::string_view kindTexts[] = {"batchStarted", "planStarted",      "log",
                                          "heartbeat",    "stopAcknowledged", "planSucceeded",
                                          "planFailed",   "batchCompleted"};

} // namespace

std::string_view textValue(RunnerEvent::Kind kind) {
    return kindTexts[static_cast<std::size_t>(kind)];
}

std::optional<RunnerEvent::Kind> runnerEventKindFromText(std::string_view text) {
    return enumFromText<RunnerEvent::Kind>(kindTexts, text);
}

} // namespace vessik
