// The platform installer's choices: the choice-changes property list that carries choice
// settings to `installer` (written for the preview's evaluation and again by the runner for the
// real installation), reading the installer's answer into choice states, and what that answer
// means for one package component.
#pragma once

#include "Vessik/inspection/PackageInspector.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::PackageInspector {

enum class ChoiceState { selected, notSelected, unknown };

// Choice identifier to state; an identifier that is missing counts as unknown.
using ChoiceStateMap = std::map<std::string, ChoiceState>;

// One Distribution `choice` that lists a package reference.
struct ChoiceOwner {
    std::string id;            // "" when the attribute is missing
    std::string title;         // "" when the attribute is missing
    std::int64_t refCount = 0; // non-empty pkg-ref identifiers the choice lists
};

// Package-reference identifier to the choices that list it, in document order.
using ChoiceOwnerTable = std::map<std::string, std::vector<ChoiceOwner>>;

// A libplist node (plist_t); null stands for "no value".
using PropertyListNode = void*;

// An XML property list: an array of {"attributeSetting": 1 or 0, "choiceAttribute": "selected",
// "choiceIdentifier": id}, ordered by identifier (equal identifiers keep their order). An empty
// list gives an empty array.
std::string choiceChangesPlist(const std::vector<ChoiceSetting>& settings);
// The same for one selecting setting per identifier.
std::string choiceChangesForIDs(const std::vector<std::string>& ids);

// With choice settings: writes them to "choices-<fingerprintHex>.plist" in `planFolder`, records
// that path in the plan, has the installer apply them and throws unless every setting is
// confirmed. Without settings: the installer's default choices, or none (and a log line) when it
// cannot tell them.
std::optional<ChoiceStateMap> evaluateInstallerChoices(InstallPlan& plan,
                                                       const std::filesystem::path& planFolder,
                                                       const LogSink& log);

// The property list in the installer's output (text around it is ignored): a flat list of
// attribute changes or a tree of choices. Throws PluginProblem "Installer returned unreadable
// choices. Use Customize manually.".
ChoiceStateMap parseInstallerChoices(std::string_view output);

// Adds the states of an array of dictionaries (and of their "childItems", depth first) to the
// map; an identifier met twice with different states becomes unknown.
void collectChoiceStates(PropertyListNode dictionaries, ChoiceStateMap& states);

// A state value: booleans, the numbers 1 and 0, and the texts "1"/"True"/"true" and
// "0"/"False"/"false"; anything else, and no value, is unknown.
ChoiceState plistBool(PropertyListNode value);

// Throws PluginProblem "Installer could not confirm the request to select|deselect <id>. Use
// Customize manually." for the first setting whose choice is missing, unknown or different.
void confirmChoiceRequests(const ChoiceStateMap& states,
                           const std::vector<ChoiceSetting>& settings);

// Whether the installer will install the component: selected when the package defines no
// choice; unknown without an answer or an owner; else selected when any owner is, unknown when
// any owner is unknown, not selected otherwise.
ChoiceState choiceSelectionState(std::string_view componentID, bool packageDefinesChoices,
                                 const std::optional<ChoiceStateMap>& states,
                                 const ChoiceOwnerTable& owners);

// The formats whose name pattern (nameRegex, compiled once per process: the format pattern
// table) matches somewhere in the text.
std::set<PlugInFormat> formatsMentioned(std::string_view text);

} // namespace vessik::PackageInspector
