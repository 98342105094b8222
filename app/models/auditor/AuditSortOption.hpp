// How the auditor's table is ordered: a list of comparators, each a key of AuditedPlugin, a way
// of comparing its values and a direction. The sort menu picks one of six options, each with a
// fixed comparator and starting direction; the table's column headers sort by their column's key
// in plain order.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace bramlet {

enum class SortOrder { forward, reverse };

constexpr SortOrder opposite(SortOrder order) {
    return order == SortOrder::forward ? SortOrder::reverse : SortOrder::forward;
}

// The sortable properties of AuditedPlugin (one per sortable table column).
enum class AuditSortKey {
    name,
    vendorName,
    version,
    architecture,
    dateAdded,
    dateModified,
    totalSize
};

// `plain` is the key type's own order: texts by code point, dates in time order, sizes by value.
// `localizedStandard` orders texts as a file manager orders names (ignoring case, digit runs by
// value, in the user's locale); it applies to text keys only.
enum class SortComparison { plain, localizedStandard };

struct AuditSortComparator {
    AuditSortKey key = AuditSortKey::name;
    SortComparison comparison = SortComparison::localizedStandard;
    SortOrder order = SortOrder::forward;
    friend bool operator==(const AuditSortComparator&, const AuditSortComparator&) = default;
};

// A table column's comparator: its key, plain order, forward.
constexpr AuditSortComparator columnComparator(AuditSortKey key) {
    return {key, SortComparison::plain, SortOrder::forward};
}

// What a click on a column header makes of the current order: the column's comparator goes first,
// reversed when that key was already first; other keys stay behind it in their order.
std::vector<AuditSortComparator> afterHeaderClick(std::vector<AuditSortComparator> current,
                                                  AuditSortKey column);

enum class AuditSortOption { name, dateAdded, dateModified, size, vendor, architecture };

inline constexpr std::array<AuditSortOption, 6> allSortOptions = {
    AuditSortOption::name, AuditSortOption::dateAdded, AuditSortOption::dateModified,
    AuditSortOption::size, AuditSortOption::vendor,    AuditSortOption::architecture};

// "Name", "Date Added", "Date Modified", "Size", "Vendor", "Architecture": display text and id.
std::string_view textValue(AuditSortOption option);
// Exact and case-sensitive.
std::optional<AuditSortOption> sortOptionFromText(std::string_view text);

AuditSortKey sortKey(AuditSortOption option);
// The option's comparator with the given direction.
AuditSortComparator comparator(AuditSortOption option, SortOrder order);
// Newest and largest first for dates and size; A to Z for the others.
SortOrder startingOrder(AuditSortOption option);

// The option whose key the first comparator names; `name` for an empty list and for keys that no
// option covers (the version).
AuditSortOption currentSortOption(const std::vector<AuditSortComparator>& sortOrder);
// The first comparator's direction; forward for an empty list.
SortOrder currentSortOrder(const std::vector<AuditSortComparator>& sortOrder);

} // namespace bramlet
