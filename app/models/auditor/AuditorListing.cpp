/*
 * Builds the visible list in steps. collationKeysFor prepares one pair of keys per plug-in,
 * filteredRows picks the indices that pass the chip and the search, and sortRows reorders those
 * indices by looking up both the records and the keys. The indices and keys hold for the list they
 * were made from, so a replaced list needs new ones before it is sorted.
 */
#include "app/models/auditor/AuditorListing.hpp"

#include "Vessik/base/Text.hpp"

#include <algorithm>
#include <cassert>

namespace bramlet {

using vessik::AuditedPlugin;

namespace {

// Gives -1, 0 or 1 using nothing but operator<, so 2 against 5 gives -1 and 5 against 2 gives 1.
template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareByKey(const AuditSortComparator& comparator, const AuditedPlugin& a,
                 const CollationKeys& keysA, const AuditedPlugin& b, const CollationKeys& keysB) {
    // The comparison kind matters for name and vendor alone; the other keys have one order
    // whatever the comparator says.
    const bool localized = comparator.comparison == SortComparison::localizedStandard;
    switch (comparator.key) {
    case AuditSortKey::name:
        return localized ? threeWay(keysA.name, keysB.name) : threeWay(a.name, b.name);
    case AuditSortKey::vendorName:
        return localized ? threeWay(keysA.vendor, keysB.vendor)
                         : threeWay(a.vendorName, b.vendorName);
    case AuditSortKey::version:
        // std::string's order is byte order, which for UTF-8 is code-point order.
        return threeWay(a.versionSortKey(), b.versionSortKey());
    case AuditSortKey::architecture:
        return threeWay(a.architectureSortKey(), b.architectureSortKey());
    case AuditSortKey::dateAdded:
        return threeWay(a.dateAddedSortKey(), b.dateAddedSortKey());
    case AuditSortKey::dateModified:
        return threeWay(a.dateModifiedSortKey(), b.dateModifiedSortKey());
    case AuditSortKey::totalSize:
        break;
    }
    return threeWay(a.totalSizeBytes, b.totalSizeBytes);
}

} // namespace

std::vector<CollationKeys> collationKeysFor(const std::vector<AuditedPlugin>& plugins) {
    std::vector<CollationKeys> keys;
    keys.reserve(plugins.size());
    for (const AuditedPlugin& plugin : plugins) {
        // Pushed in list order, so that entry i belongs to plugins[i]; sortRows relies on this.
        keys.push_back({vessik::Text::localizedStandardSortKey(plugin.name),
                        vessik::Text::localizedStandardSortKey(plugin.vendorName)});
    }
    return keys;
}

std::vector<std::size_t> filteredRows(const std::vector<AuditedPlugin>& plugins,
                                      const AuditFilter& filter, std::string_view query) {
    std::vector<std::size_t> rows;
    rows.reserve(plugins.size());
    for (std::size_t i = 0; i < plugins.size(); ++i) {
        if (filter.passes(plugins[i]) && matchesQuery(plugins[i], query)) {
            rows.push_back(i);
        }
    }
    return rows;
}

void sortRows(std::vector<std::size_t>& rows, const std::vector<AuditedPlugin>& plugins,
              const std::vector<CollationKeys>& keys,
              const std::vector<AuditSortComparator>& sortOrder) {
    // Rows index both vectors, so a shorter key list would be read past its end. The assertion is
    // gone in builds with NDEBUG, which leaves this to the caller.
    assert(keys.size() == plugins.size());
    if (sortOrder.empty()) {
        return;
    }
    // A stable sort keeps rows that compare equal in the order they came in, which after
    // filteredRows is list order.
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t left, std::size_t right) {
        for (const AuditSortComparator& comparator : sortOrder) {
            const int result =
                compareByKey(comparator, plugins[left], keys[left], plugins[right], keys[right]);
            if (result != 0) {
                // The first comparator that tells the rows apart decides. With a result of -1,
                // forward puts left first and the reverse order puts right first; a tie of 0 goes
                // on to the next comparator in either direction.
                return comparator.order == SortOrder::forward ? result < 0 : result > 0;
            }
        }
        // Equal rows must give false both ways round, since the sort requires a strict ordering.
        return false;
    });
}

} // namespace bramlet
