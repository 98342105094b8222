/*
 * Converts between the installer's choice data and property lists, using libplist. The two writers
 * build a node tree from the package and the engine's current states, then serialize it through
 * toXml. The reader goes the other way and checks the type of each value before using it.
 * Ownership follows one pattern: helpers return bare nodes that a container takes over, and only
 * the root sits in a Plist, which frees the whole tree even when an exception is thrown.
 */
#include "installer/ChoicePlist.hpp"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <plist/plist.h>
#include <string_view>

namespace installer {

namespace {

// Lets unique_ptr release a node tree. Only a root may be held this way, since a container frees
// its own items and a second owner would free them twice.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// The library allocates the text, so it is copied into a string and then released with the
// matching library function. With xml null and length 0 the result is an empty string.
std::string toXml(const Plist& root) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string text(xml ? xml : "", length);
    plist_to_xml_free(xml);
    return text;
}

// Keys go in sorted order, as the system's serializer writes dictionaries.
plist_t attributeChange(const std::string& id, const char* attribute, bool value) {
    // The dictionary takes ownership of each value set below, and the caller in turn must give the
    // dictionary to a container.
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "attributeSetting", plist_new_uint(value ? 1 : 0));
    plist_dict_set_item(dict, "choiceAttribute", plist_new_string(attribute));
    plist_dict_set_item(dict, "choiceIdentifier", plist_new_string(id.c_str()));
    return dict;
}

std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: isalnum is undefined for negative values, and the shift must give
    // an index from 0 to 15. Bytes are encoded one by one, so a space (0x20) becomes %20 and a
    // two-byte UTF-8 character becomes two escapes.
    for (unsigned char c : text) {
        if (std::isalnum(c) ||
            std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Builds the dictionary for one outline line, calling itself for the child lines first. The result
// is not owned by a Plist, so the caller must append it to an array at once.
plist_t treeItem(const Package& package, const ChoiceEngine& engine, const OutlineLine& line,
                 const std::string& packagePath) {
    const Choice& choice = package.choices[line.choice];
    plist_t children = plist_new_array();
    for (const OutlineLine& child : line.children) {
        plist_array_append_item(children, treeItem(package, engine, child, packagePath));
    }
    std::uint64_t kbytes = 0;
    plist_t paths = plist_new_array();
    for (const std::string& ref : choice.pkgRefs) {
        const ComponentRef* component = package.component(ref);
        if (!component) {
            continue;
        }
        // The size counts a component even if it has no location; only the path list depends on
        // one. The sum covers this choice's own references, not those of its child lines.
        kbytes += component->installKBytes;
        if (component->location) {
            std::string url = "file://localhost" + percentEncoded(packagePath);
            if (!component->location->empty()) {
                url += "#" + percentEncoded(*component->location);
            }
            plist_array_append_item(paths, plist_new_string(url.c_str()));
        }
    }
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "childItems", children);
    plist_dict_set_item(dict, "choiceDescription", plist_new_string(choice.description.c_str()));
    plist_dict_set_item(dict, "choiceIdentifier", plist_new_string(choice.id.c_str()));
    plist_dict_set_item(dict, "choiceIsEnabled", plist_new_bool(engine.enabled(line.choice)));
    plist_dict_set_item(dict, "choiceIsSelected",
                        plist_new_uint(engine.selected(line.choice) ? 1 : 0));
    plist_dict_set_item(dict, "choiceIsVisible", plist_new_bool(engine.visible(line.choice)));
    plist_dict_set_item(dict, "choiceSizeInKilobytes", plist_new_uint(kbytes));
    plist_dict_set_item(dict, "choiceTitle", plist_new_string(choice.title.c_str()));
    plist_dict_set_item(dict, "pathsOfActivePackagesInChoice", paths);
    return dict;
}

// plist_get_string_val hands out an allocated copy, which is freed here once the string holds the
// text. A null result reads as empty.
std::string stringValue(plist_t node) {
    char* text = nullptr;
    plist_get_string_val(node, &text);
    std::string value(text ? text : "");
    std::free(text);
    return value;
}

} // namespace

std::string choiceChangesXml(const Package& package, const ChoiceEngine& engine) {
    Plist root(plist_new_array());
    for (std::size_t i = 0; i < package.choices.size(); ++i) {
        const std::string& id = package.choices[i].id;
        plist_array_append_item(root.get(), attributeChange(id, "visible", engine.visible(i)));
        plist_array_append_item(root.get(), attributeChange(id, "enabled", engine.enabled(i)));
        plist_array_append_item(root.get(), attributeChange(id, "selected", engine.selected(i)));
    }
    return toXml(root);
}

std::string choicesTreeXml(const Package& package, const ChoiceEngine& engine,
                           const std::string& packagePath) {
    Plist root(plist_new_array());
    for (const OutlineLine& line : package.outline) {
        plist_array_append_item(root.get(), treeItem(package, engine, line, packagePath));
    }
    return toXml(root);
}

std::vector<ChoiceChange> readChoiceChanges(const std::string& bytes) {
    // The limit of 16 MiB (16 * 1,048,576 bytes) also keeps the size within the 32 bits that the
    // parser call takes.
    if (bytes.empty() || bytes.size() > (16u << 20)) {
        throw ChoiceChangesError("the choice changes file is empty or too large");
    }
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    // Takes ownership before any check, so each throw below still frees the tree. After a failed
    // parse the pointer is null, which the next test rejects.
    Plist root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) {
        throw ChoiceChangesError("the choice changes file is not a property list array");
    }
    std::vector<ChoiceChange> changes;
    const uint32_t count = plist_array_get_size(root.get());
    for (uint32_t i = 0; i < count; ++i) {
        // Items and their values are borrowed from root and must not be freed here.
        plist_t item = plist_array_get_item(root.get(), i);
        if (plist_get_node_type(item) != PLIST_DICT) {
            throw ChoiceChangesError("choice change " + std::to_string(i) + " is not a dictionary");
        }
        plist_t id = plist_dict_get_item(item, "choiceIdentifier");
        plist_t attribute = plist_dict_get_item(item, "choiceAttribute");
        plist_t setting = plist_dict_get_item(item, "attributeSetting");
        if (!id || plist_get_node_type(id) != PLIST_STRING || !attribute ||
            plist_get_node_type(attribute) != PLIST_STRING || !setting) {
            throw ChoiceChangesError("choice change " + std::to_string(i) + " is incomplete");
        }
        // The attribute's text is passed on without checking which attribute it names, so the
        // caller has to tell them apart.
        ChoiceChange change{stringValue(id), stringValue(attribute), false};
        if (plist_get_node_type(setting) == PLIST_BOOLEAN) {
            uint8_t value = 0;
            plist_get_bool_val(setting, &value);
            change.setting = value != 0;
        } else if (plist_get_node_type(setting) == PLIST_UINT) {
            uint64_t value = 0;
            plist_get_uint_val(setting, &value);
            // Numbers above 1 are refused rather than read as true. One bad entry rejects the
            // whole file, since the list is returned only after the loop.
            if (value > 1) {
                throw ChoiceChangesError("choice change " + std::to_string(i) +
                                         " has a setting other than 0 or 1");
            }
            change.setting = value == 1;
        } else {
            throw ChoiceChangesError("choice change " + std::to_string(i) +
                                     " has a setting that is neither a boolean nor a number");
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

} // namespace installer
