/*
 * Matches the installer's command line by fixed positions, so the number of arguments decides
 * which forms are still possible and every mismatch yields no value.
 */
#include "installer/Arguments.hpp"

namespace installer {

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to this file.
const char* const usageText =
    "Usage: installer -pkg <pathToPackage> -target /"
    " [-showChoiceChangesXML | -showChoicesAfterApplyingChangesXML <pathToFile> |"
    " -applyChoiceChangesXML <pathToFile>]";

std::optional<Arguments> parseArguments(const std::vector<std::string>& args) {
    if (args.size() < 4 || args[0] != "-pkg" || args[2] != "-target" || args[1].empty() ||
        args[3].empty()) {
        return std::nullopt;
    }
    Arguments parsed;
    parsed.package = args[1];
    parsed.target = args[3];
    if (args.size() == 4) {
        return parsed;
    }
    if (args.size() == 5 && args[4] == "-showChoiceChangesXML") {
        parsed.mode = Mode::showChoiceChanges;
        return parsed;
    }
    // The forms left both take a file, so exactly six arguments with a non-empty last one are
    // required.
    if (args.size() != 6 || args[5].empty()) {
        return std::nullopt;
    }
    parsed.changesFile = args[5];
    if (args[4] == "-showChoicesAfterApplyingChangesXML") {
        parsed.mode = Mode::showChoicesAfterApplyingChanges;
        return parsed;
    }
    if (args[4] == "-applyChoiceChangesXML") {
        parsed.mode = Mode::applyChoiceChanges;
        return parsed;
    }
    return std::nullopt;
}

} // namespace installer
