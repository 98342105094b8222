/*
 * Decides whether a plug-in matches a filter chip and a search text. The typed text goes through
 * searchQuery() first, because matchesQuery() compares against lower-cased fields and does not
 * prepare the query itself.
 */
#include "app/models/auditor/AuditFilter.hpp"

#include "Vessik/base/Text.hpp"

#include <algorithm>

namespace bramlet {

using vessik::AuditedPlugin;

std::string_view AuditFilter::id() const {
    switch (kind_) {
    case Kind::all:
        return "all";
    case Kind::intelOnly:
        return "intel";
    case Kind::duplicates:
        return "duplicates";
    case Kind::format:
        break;
    }
    return vessik::textValue(format_);
}

bool AuditFilter::passes(const AuditedPlugin& plugin) const {
    switch (kind_) {
    case Kind::all:
        return true;
    case Kind::intelOnly:
        return plugin.architecture == vessik::BinaryArchitecture::intelOnly;
    case Kind::duplicates:
        return plugin.hasShadowingDuplicate;
    case Kind::format:
        break;
    }
    // A plug-in passes the chip of each format it comes in: one with AU and VST3 passes both.
    return std::find(plugin.formats.begin(), plugin.formats.end(), format_) != plugin.formats.end();
}

// "  Reverb " becomes "reverb"; a text of blanks becomes empty and so matches everything.
std::string searchQuery(std::string_view searchText) {
    return vessik::Text::lowercased(vessik::Text::trimmedWhitespace(searchText));
}

bool matchesQuery(const AuditedPlugin& plugin, std::string_view query) {
    using vessik::Text::lowercasedContains;
    if (query.empty()) {
        return true;
    }
    // The optional fields are tested before they are read; an absent identifier or version just
    // counts as no match.
    return lowercasedContains(plugin.name, query) || lowercasedContains(plugin.vendorName, query) ||
           (plugin.bundleID && lowercasedContains(*plugin.bundleID, query)) ||
           (plugin.version && lowercasedContains(*plugin.version, query));
}

} // namespace bramlet
