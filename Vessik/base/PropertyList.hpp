// Parsing property lists (XML or binary) through libplist, guarded against the lists that would
// bring libplist down: it builds its tree recursively, and it copies an object of a binary list
// once per reference, so a deeply nested list exhausts the stack and a list whose objects refer
// to one another many times over exhausts the memory. Such lists are refused (no tree), as are
// lists larger than PluginConstants::maxMetadataBytes.
//
// Every reader of outside property lists goes through parsePropertyList.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vessik::PropertyList {

struct TreeFree {
    void operator()(void* node) const; // plist_free
};
// The root plist_t of a parsed list (see <plist/plist.h>), freed on scope exit.
using Tree = std::unique_ptr<void, TreeFree>;

// Containers (arrays, dictionaries) nested deeper than this, or, in an XML list, more
// containers than this in all, are refused.
inline constexpr std::size_t maxNesting = 4096;
// A binary list whose tree would have more nodes than this is refused.
inline constexpr std::uint64_t maxNodes = 1u << 20;

// "bplist00" at the start selects the binary form, anything else is read as XML. Null when the
// bytes are not a property list or are refused by the guards above. Never throws.
Tree parse(std::string_view bytes);

// The text of a string node, NULs included (libplist's copying accessor asserts on them); none
// for a node of another kind.
std::optional<std::string> stringValue(const void* node);

} // namespace vessik::PropertyList
