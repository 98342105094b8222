/*
 * Translates between the sort menu's options and the comparator list that orders the table, and
 * updates that list when a column header is clicked. The front comparator is the one that counts
 * for the menu: currentSortOption() and currentSortOrder() read the option and direction back from
 * it, so no separate record of the chosen option is kept here.
 */
#include "app/models/auditor/AuditSortOption.hpp"

#include "Vessik/base/EnumText.hpp"

#include <algorithm>

namespace bramlet {

namespace {

// Indexed by the option's numeric value, so the entries must stay in the order of AuditSortOption;
// a new option needs its text at the same position.
constexpr std::string_view optionTexts[] = {"Name", "Date Added", "Date Modified",
                                            "Size", "Vendor",     "Architecture"};

} // namespace

std::vector<AuditSortComparator> afterHeaderClick(std::vector<AuditSortComparator> current,
                                                  AuditSortKey column) {
    AuditSortComparator first = columnComparator(column);
    // The old direction has to be read before the erase below removes that comparator. From
    // [vendorName forward, name forward], a click on name gives [name forward, vendorName
    // forward]; a second click gives [name reverse, vendorName forward].
    if (!current.empty() && current.front().key == column) {
        first.order = opposite(current.front().order);
    }
    // Removing the key's old entry keeps it from appearing twice. The new entry uses plain
    // comparison, even if the menu had put a localized one there.
    std::erase_if(current, [column](const AuditSortComparator& c) { return c.key == column; });
    current.insert(current.begin(), first);
    return current;
}

std::string_view textValue(AuditSortOption option) {
    return optionTexts[static_cast<std::size_t>(option)];
}

std::optional<AuditSortOption> sortOptionFromText(std::string_view text) {
    return vessik::enumFromText<AuditSortOption>(optionTexts, text);
}

AuditSortKey sortKey(AuditSortOption option) {
    switch (option) {
    case AuditSortOption::name:
        return AuditSortKey::name;
    case AuditSortOption::dateAdded:
        return AuditSortKey::dateAdded;
    case AuditSortOption::dateModified:
        return AuditSortKey::dateModified;
    case AuditSortOption::size:
        return AuditSortKey::totalSize;
    case AuditSortOption::vendor:
        return AuditSortKey::vendorName;
    case AuditSortOption::architecture:
        break;
    }
    return AuditSortKey::architecture;
}

AuditSortComparator comparator(AuditSortOption option, SortOrder order) {
    // Name and vendor are compared as a file manager would; architecture, dates and size use plain
    // order.
    const bool byName = option == AuditSortOption::name || option == AuditSortOption::vendor;
    return {sortKey(option), byName ? SortComparison::localizedStandard : SortComparison::plain,
            order};
}

SortOrder startingOrder(AuditSortOption option) {
    switch (option) {
    case AuditSortOption::dateAdded:
    case AuditSortOption::dateModified:
    case AuditSortOption::size:
        return SortOrder::reverse;
    default:
        return SortOrder::forward;
    }
}

AuditSortOption currentSortOption(const std::vector<AuditSortComparator>& sortOrder) {
    if (sortOrder.empty()) {
        return AuditSortOption::name;
    }
    // Name is left out because it is also the fallback: a list led by version matches none of
    // these and yields name.
    for (AuditSortOption option :
         {AuditSortOption::dateAdded, AuditSortOption::dateModified, AuditSortOption::size,
          AuditSortOption::vendor, AuditSortOption::architecture}) {
        if (sortOrder.front().key == sortKey(option)) {
            return option;
        }
    }
    return AuditSortOption::name;
}

SortOrder currentSortOrder(const std::vector<AuditSortComparator>& sortOrder) {
    return sortOrder.empty() ? SortOrder::forward : sortOrder.front().order;
}

} // namespace bramlet
