// The command lines the installer stand-in accepts, exactly in this order:
//   -pkg P -target T
//   -pkg P -target T -showChoiceChangesXML
//   -pkg P -target T -showChoicesAfterApplyingChangesXML FILE
//   -pkg P -target T -applyChoiceChangesXML FILE
// Anything else is a usage error, as an unknown or misplaced option is on macOS.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace installer {

enum class Mode { install, showChoiceChanges, showChoicesAfterApplyingChanges, applyChoiceChanges };

struct Arguments {
    Mode mode = Mode::install;
    std::string package;
    std::string target;
    std::string changesFile; // for the two modes that take one
};

std::optional<Arguments> parseArguments(const std::vector<std::string>& args);

extern const char* const usageText;

} // namespace installer
