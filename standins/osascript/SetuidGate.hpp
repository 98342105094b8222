// What the set-uid build checks before it acts as root for an unprivileged caller.
//
// The caller chooses argv[0], and with it the Mac root whose state folder this program writes
// and which it hands to the command as BRAMLET_MAC_ROOT; it also chooses the command. So argv[0]
// must be an absolute path in normal form (no "." or ".." component, no repeated or trailing "/")
// that leads to this very program through folders that only root can change; the Mac root is
// that path's folder, resolved. Root records in that Mac root whom the prompt serves there
// (servedRecordPath): the Mac root itself, the one user whose real uid may call, and for the
// display-less form the answer. The command must be exactly the build's own program: a sequence
// of single-quoted words (the coordinator's quoting) whose first word is that program, which only
// root may change either.
#pragma once

#include "osascript/ServedRecord.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace standin::osascript {

// The admitted call: its resolved Mac root and the answer root recorded, if any.
struct AdmittedCall {
    std::filesystem::path macRoot;
    std::optional<std::string> answer;
};

// Why this invocation is refused, or the call it may go on with.
std::variant<AdmittedCall, std::string> admitInvocation(const std::string& argv0,
                                                        std::string_view toolMacPath);

// True for "/" followed by components, none of them "" (a repeated or trailing "/"), "." or "..".
bool inNormalForm(std::string_view path);

// The words of a command written as 'word' 'word' ... (a single quote inside a word written as
// '\''), one space apart; std::nullopt when the text has any other form.
std::optional<std::vector<std::string>> singleQuotedWords(const std::string& command);

// Why the command is refused, or std::nullopt when its first word is `program` and the text is
// nothing but quoted words.
std::optional<std::string> refusedCommand(const std::string& command, const std::string& program);

} // namespace standin::osascript
