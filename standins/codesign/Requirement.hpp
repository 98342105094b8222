// The code requirements the codesign stand-in understands, parsed strictly:
//   notarized
//   anchor apple generic and certificate leaf[subject.OU] = "<text>"
// Tokens are separated by white space; the quoted text may escape '"' and '\' with '\'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin::codesign {

struct Requirement {
    enum Kind { notarized, developerTeam } kind;
    std::string teamIdentifier; // developerTeam only
};

// std::nullopt when the text is not one of the two forms.
std::optional<Requirement> parseRequirement(std::string_view text);

} // namespace standin::codesign
