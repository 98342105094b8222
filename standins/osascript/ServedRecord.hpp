// Whom the set-uid administrator prompt serves in a Mac root, as root records it there
// (scripts/run, or a test acting for it), one "key value" line each:
//   root <the Mac root's resolved path>
//   user <the uid of the only caller>
//   answer approve|cancel|deny        optional: how the prompt answers without a person
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace standin::osascript {

// The record's macOS path inside the Mac root.
inline constexpr std::string_view servedRecordPath = "/private/var/db/osascript.served";

struct ServedRecord {
    std::string root;
    uid_t user = 0;
    std::optional<std::string> answer;
};

// std::nullopt for anything but the form above: an unknown or repeated key, a missing root or
// user, a user that is not a number, an answer that is none of the three.
std::optional<ServedRecord> parseServedRecord(std::string_view text);

} // namespace standin::osascript
