/*
 * Shows the prompt by forking a child that gives up its privileges and becomes the dialog program,
 * then turns the child's exit status into an answer. The parent keeps its own ids and blocks until
 * the child ends.
 */
#include "osascript/PromptOnDisplay.hpp"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace standin::osascript {

namespace {

// A variable that is set but empty counts as not set.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The caller's own ids, for good: a set-uid build's saved root ids go too.
bool becomeCaller() {
    const gid_t group = ::getgid();
    const uid_t user = ::getuid();
    // The group goes first: once the user id is no longer root's, the process may lack the right
    // to change its group ids.
    return ::setresgid(group, group, group) == 0 && ::setresuid(user, user, user) == 0 &&
           ::geteuid() == user && ::getegid() == group;
}

} // namespace

bool displayAvailable() {
    return std::string_view(BRAMLET_OSASCRIPT_PROMPT_DIALOG) != "" &&
           (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"));
}

DisplayAnswer askOnDisplay(const std::string& prompt) {
    const pid_t child = ::fork();
    if (child < 0) {
        return DisplayAnswer::unavailable;
    }
    if (child == 0) {
        if (!becomeCaller()) {
            ::_exit(127);
        }
        std::string program = BRAMLET_OSASCRIPT_PROMPT_DIALOG, text = prompt;
        char* arguments[] = {program.data(), text.data(), nullptr};
        // The caller's environment, as the caller would start the dialog itself.
        ::execve(program.c_str(), arguments, environ);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return DisplayAnswer::unavailable;
        }
    }
    // A dialog ended by a signal gave no answer. The child's own 127, for a failed drop or exec,
    // likewise becomes unavailable below.
    if (!WIFEXITED(status)) {
        return DisplayAnswer::unavailable;
    }
    switch (WEXITSTATUS(status)) {
    case 0:
        return DisplayAnswer::approved;
    case 1:
        return DisplayAnswer::cancelled;
    default:
        return DisplayAnswer::unavailable;
    }
}

} // namespace standin::osascript
