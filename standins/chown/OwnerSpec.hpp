// The owner operand of chown: "owner[:group]" or ":group", by name or number.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>

namespace standin::chown {

struct OwnerSpec {
    std::optional<uid_t> uid; // absent: leave the owner
    std::optional<gid_t> gid; // absent: leave the group
};

// On failure, the text the real tool prints after "chown: " ("nobody2: illegal user name").
std::variant<OwnerSpec, std::string> parseOwnerSpec(const std::string& operand);

} // namespace standin::chown
