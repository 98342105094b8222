/*
 * Translates between choice settings and the property lists that the platform installer reads and
 * writes. Settings go out as a sorted array of attribute changes; the answer is cut out of the
 * tool's output, parsed and flattened into one map from identifier to state. That map is then used
 * to confirm the requested settings or to derive the state of a single component through the
 * choices that own it. Doubt is carried along as its own state, so a missing, odd or contradictory
 * value does not turn into a yes or a no.
 */
#include "Vessik/inspection/InstallerChoices.hpp"

#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/PropertyList.hpp"
#include "Vessik/base/Text.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <plist/plist.h>
#include <stdexcept>

namespace vessik::PackageInspector {

namespace {

constexpr std::string_view unreadableChoices =
    "Installer returned unreadable choices. Use Customize manually.";

// The node when it is text; the installer's lists may hold anything under any key.
std::optional<std::string> textEntry(plist_t dictionary, const char* key) {
    return PropertyList::stringValue(plist_dict_get_item(dictionary, key));
}

// Null and other node types give false, which makes this the guard to call before
// collectChoiceStates. An empty array passes, so an answer without choices is readable and yields
// an empty map.
bool isArrayOfDictionaries(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_ARRAY) {
        return false;
    }
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        if (plist_get_node_type(plist_array_get_item(node, i)) != PLIST_DICT) {
            return false;
        }
    }
    return true;
}

ChoiceState fromBool(bool value) {
    return value ? ChoiceState::selected : ChoiceState::notSelected;
}

// A choice reported twice keeps its state only when both reports agree.
void merge(ChoiceStateMap& states, const std::string& id, ChoiceState state) {
    auto [entry, inserted] = states.emplace(id, state);
    // Unknown is final: after selected and then notSelected the entry is unknown, and a third
    // report of selected differs from it and leaves it unknown.
    if (!inserted && entry->second != state) {
        entry->second = ChoiceState::unknown;
    }
}

} // namespace

std::string choiceChangesPlist(const std::vector<ChoiceSetting>& settings) {
    // Sorting pointers leaves the caller's list untouched and copies no setting; they stay valid
    // because the list outlives this function's work.
    std::vector<const ChoiceSetting*> ordered;
    ordered.reserve(settings.size());
    for (const ChoiceSetting& setting : settings) {
        ordered.push_back(&setting);
    }
    // Byte order of UTF-8 is the order of the scalar values.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ChoiceSetting* a, const ChoiceSetting* b) { return a->id < b->id; });

    PropertyList::Tree root(plist_new_array());
    for (const ChoiceSetting* setting : ordered) {
        // Keys in sorted order, as the system's serializer writes dictionaries.
        plist_t change = plist_new_dict();
        // Setting an item hands the new node to the dictionary, and appending hands the dictionary
        // to the array, so freeing root releases the whole tree. Nothing here may be freed
        // separately.
        plist_dict_set_item(change, "attributeSetting", plist_new_uint(setting->selected ? 1 : 0));
        plist_dict_set_item(change, "choiceAttribute", plist_new_string("selected"));
        plist_dict_set_item(change, "choiceIdentifier", plist_new_string(setting->id.c_str()));
        plist_array_append_item(root.get(), change);
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) {
        throw std::runtime_error("The choice changes could not be written as a property list.");
    }
    // libplist allocated the buffer, so its own function must release it. The owner is in place
    // before the string is built, because that copy may throw.
    std::unique_ptr<char, void (*)(char*)> owned(xml, plist_to_xml_free);
    return std::string(xml, length);
}

// Repeated identifiers are not merged; each gives its own entry in the list.
std::string choiceChangesForIDs(const std::vector<std::string>& ids) {
    std::vector<ChoiceSetting> settings;
    settings.reserve(ids.size());
    for (const std::string& id : ids) {
        settings.push_back({.id = id, .selected = true});
    }
    return choiceChangesPlist(settings);
}

ChoiceStateMap parseInstallerChoices(std::string_view output) {
    // The slice runs from the first XML header to the end of the last closing tag. With "note" and
    // a line break in front, start is 5; a closing tag found at 205 ends the slice at 213, so 208
    // bytes are parsed. Without a header the slice starts at 0, and without a closing tag after
    // the start it runs to the end of the output.
    std::size_t start = output.find("<?xml");
    if (start == std::string_view::npos) {
        start = 0;
    }
    std::size_t end = output.size();
    constexpr std::string_view closing = "</plist>";
    const std::size_t last = output.rfind(closing);
    if (last != std::string_view::npos && last >= start) {
        end = last + closing.size();
    }
    PropertyList::Tree root = PropertyList::parse(output.substr(start, end - start));
    if (!isArrayOfDictionaries(root.get())) {
        throw PluginProblem(std::string(unreadableChoices));
    }
    ChoiceStateMap states;
    collectChoiceStates(root.get(), states);
    return states;
}

// Expects a node that isArrayOfDictionaries accepted, since the entries are read as dictionaries
// without another check. The nodes fetched here still belong to the tree and must not be freed.
void collectChoiceStates(PropertyListNode dictionaries, ChoiceStateMap& states) {
    const uint32_t count = plist_array_get_size(dictionaries);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(dictionaries, i);
        std::optional<std::string> id = textEntry(item, "choiceIdentifier");
        plist_t raw = nullptr;
        // The presence of choiceAttribute tells the two layouts apart: a change entry carries its
        // value in attributeSetting, a tree entry in choiceIsSelected.
        if (const std::optional<std::string> attribute = textEntry(item, "choiceAttribute")) {
            if (*attribute == "selected") {
                raw = plist_dict_get_item(item, "attributeSetting");
            } else {
                // Dropping the identifier skips the merge below. Merging would add an unknown
                // state and spoil a selected or notSelected one reported for the same choice.
                id.reset(); // visibility and enablement say nothing about selection
            }
        } else {
            raw = plist_dict_get_item(item, "choiceIsSelected");
        }
        if (id && !id->empty()) {
            merge(states, *id, plistBool(raw));
        }
        plist_t children = plist_dict_get_item(item, "childItems");
        // Children are visited even when their parent had no usable identifier, so a grouping
        // entry without one does not hide the choices below it.
        if (isArrayOfDictionaries(children)) {
            collectChoiceStates(children, states);
        }
    }
}

ChoiceState plistBool(PropertyListNode value) {
    if (!value) {
        return ChoiceState::unknown;
    }
    switch (plist_get_node_type(value)) {
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(value, &flag);
        return fromBool(flag != 0);
    }
    case PLIST_UINT: {
        // Negative integers arrive as their two's-complement bit pattern: neither 0 nor 1.
        uint64_t number = 0;
        plist_get_uint_val(value, &number);
        return number <= 1 ? fromBool(number == 1) : ChoiceState::unknown;
    }
    case PLIST_REAL: {
        // A number's integer value, as the platform reads it: the fraction is dropped.
        double number = 0;
        plist_get_real_val(value, &number);
        if (!std::isfinite(number)) {
            return ChoiceState::unknown;
        }
        // 1.9 is cut to 1 and counts as selected, -0.5 is cut to zero and counts as not selected,
        // and 2.0 is unknown.
        const double whole = std::trunc(number);
        return whole == 0 || whole == 1 ? fromBool(whole == 1) : ChoiceState::unknown;
    }
    case PLIST_STRING: {
        const std::string text = PropertyList::stringValue(value).value_or("");
        // The spellings are matched exactly, so "TRUE" or "yes" ends up as unknown.
        if (text == "1" || text == "True" || text == "true") {
            return ChoiceState::selected;
        }
        if (text == "0" || text == "False" || text == "false") {
            return ChoiceState::notSelected;
        }
        return ChoiceState::unknown;
    }
    default:
        return ChoiceState::unknown;
    }
}

void confirmChoiceRequests(const ChoiceStateMap& states,
                           const std::vector<ChoiceSetting>& settings) {
    for (const ChoiceSetting& setting : settings) {
        const auto entry = states.find(setting.id);
        // An unknown state equals neither value of fromBool, so it fails like a missing entry. Two
        // opposite settings for one identifier can never both be confirmed.
        if (entry != states.end() && entry->second == fromBool(setting.selected)) {
            continue;
        }
        throw PluginProblem("Installer could not confirm the request to " +
                            std::string(setting.selected ? "select" : "deselect") + " " +
                            setting.id + ". Use Customize manually.");
    }
}

ChoiceState choiceSelectionState(std::string_view componentID, bool packageDefinesChoices,
                                 const std::optional<ChoiceStateMap>& states,
                                 const ChoiceOwnerTable& owners) {
    if (!packageDefinesChoices) {
        return ChoiceState::selected;
    }
    if (!states) {
        return ChoiceState::unknown;
    }
    const auto entry = owners.find(std::string(componentID));
    if (entry == owners.end()) {
        return ChoiceState::unknown;
    }
    bool anyUnknown = false;
    // One selected owner is enough and ends the search, while an unknown one has to wait for the
    // rest. Owners notSelected and unknown give unknown; a further selected owner makes it
    // selected. An owner with an empty identifier counts as unknown, because collectChoiceStates
    // stores no empty key.
    for (const ChoiceOwner& owner : entry->second) {
        const auto state = states->find(owner.id);
        if (state == states->end() || state->second == ChoiceState::unknown) {
            anyUnknown = true;
        } else if (state->second == ChoiceState::selected) {
            return ChoiceState::selected;
        }
    }
    return anyUnknown ? ChoiceState::unknown : ChoiceState::notSelected;
}

std::set<PlugInFormat> formatsMentioned(std::string_view text) {
    std::set<PlugInFormat> formats;
    // Each format is tested on its own, so a text naming several yields them all, and one naming
    // none yields an empty set.
    for (PlugInFormat format : allPlugInFormats) {
        if (nameRegex(format).search(text)) {
            formats.insert(format);
        }
    }
    return formats;
}

} // namespace vessik::PackageInspector
