// The property lists the installer prints and reads.
//
// -showChoiceChangesXML prints an array with three dictionaries per choice (outline order:
// "visible", "enabled", "selected"), each with the keys "attributeSetting" (integer 0 or 1),
// "choiceAttribute" and "choiceIdentifier" -- the same shape a choice-changes file has.
// -showChoicesAfterApplyingChangesXML prints the outline as a tree: one dictionary per line with
// "childItems", "choiceDescription", "choiceIdentifier", "choiceIsEnabled", "choiceIsSelected"
// (integer), "choiceIsVisible", "choiceSizeInKilobytes", "choiceTitle" and
// "pathsOfActivePackagesInChoice".
#pragma once

#include "installer/ChoiceEngine.hpp"
#include "installer/Package.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace installer {

class ChoiceChangesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string choiceChangesXml(const Package& package, const ChoiceEngine& engine);
std::string choicesTreeXml(const Package& package, const ChoiceEngine& engine,
                           const std::string& packagePath);

struct ChoiceChange {
    std::string identifier;
    std::string attribute;
    bool setting = false;
};

// Reads a choice-changes file (XML or binary property list): an array of dictionaries with a text
// "choiceIdentifier", a text "choiceAttribute" and an "attributeSetting" that is a boolean or the
// integer 0 or 1. Throws ChoiceChangesError for anything else.
std::vector<ChoiceChange> readChoiceChanges(const std::string& bytes);

} // namespace installer
