// What the set-uid test build checks before it acts as root for an unprivileged caller.
//
// The caller chooses argv[0], and with it the Mac root whose state folder this program writes
// and which it hands to the command as BRAMLET_MAC_ROOT; it also chooses the command. So the
// invocation path must lead to this very program through folders that only root can change, and
// the command must be exactly the build's own runner: a sequence of single-quoted words (the
// coordinator's quoting) whose first word is that program, which only root may change either.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace standin::osascript {

// Why this invocation is refused, or std::nullopt when it may go on.
std::optional<std::string> untrustedInvocation(const std::string& argv0,
                                               const std::string& toolMacPath);

// The words of a command written as 'word' 'word' ... (a single quote inside a word written as
// '\''), one space apart; std::nullopt when the text has any other form.
std::optional<std::vector<std::string>> singleQuotedWords(const std::string& command);

// Why the command is refused, or std::nullopt when its first word is `program` and the text is
// nothing but quoted words.
std::optional<std::string> refusedCommand(const std::string& command, const std::string& program);

} // namespace standin::osascript
