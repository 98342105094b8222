// The administrator prompt shown to a person: when the caller has a display (DISPLAY or
// WAYLAND_DISPLAY) and a dialog program was built, a child process drops to the caller's own
// user and group (a set-uid build runs as root; Qt refuses to run set-uid, and the dialog must
// not run with privileges) and runs the dialog, which answers OK or Cancel by its exit status.
#pragma once

#include <string>

namespace standin::osascript {

enum class DisplayAnswer { approved, cancelled, unavailable };

bool displayAvailable();
// Unavailable when there is no dialog program, it cannot be started or it ends otherwise than
// by OK (exit 0) or Cancel (exit 1).
DisplayAnswer askOnDisplay(const std::string& prompt);

} // namespace standin::osascript
