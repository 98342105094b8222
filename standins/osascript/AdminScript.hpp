// The one AppleScript that the application hands to osascript, and the real tool's error texts.
//
// The application runs
//   osascript -e "on run argv"
//             -e "do shell script (item 1 of argv) with administrator privileges with prompt
//                 (item 2 of argv)"
//             -e "end run" -- COMMAND PROMPT
// (the middle script line is one argument). Any other invocation fails as the real tool would
// fail on it: option errors with its getopt texts and usage, anything else as a script error.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace standin::osascript {

struct AdminRequest {
    std::string command; // a shell command text, run with /bin/sh -c
    std::string prompt;  // the text of the administrator prompt
};

// What osascript writes to stderr (with its line feed) and its exit status.
struct ScriptFailure {
    std::string message;
    int status = 1;
};

std::variant<AdminRequest, ScriptFailure> readAdminRequest(const std::vector<std::string>& args);

// "<start>:<end>: execution error: <text> (<number>)" with the line feed, the range being that of
// the "do shell script" statement in the script source.
std::string executionError(std::string_view text, std::string_view number);

} // namespace standin::osascript
