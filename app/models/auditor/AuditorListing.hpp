// The visible list of the auditor: the plug-ins that pass the filter and the search, ordered by
// the sort comparators. Rows are indices into the scanned list, so a table of thousands of
// plug-ins is filtered and re-sorted without copying a record.
#pragma once

#include "app/models/auditor/AuditFilter.hpp"
#include "app/models/auditor/AuditSortOption.hpp"

#include "Vessik/model/AuditModels.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bramlet {

// A plug-in's name and vendor name collated once, when the list arrives, so that sorting by
// them compares bytes instead of asking ICU again for every pair.
struct CollationKeys {
    std::string name;
    std::string vendor;
};

std::vector<CollationKeys> collationKeysFor(const std::vector<vessik::AuditedPlugin>& plugins);

// Indices of the plug-ins that pass `filter` and match `query` (see searchQuery), in list order.
std::vector<std::size_t> filteredRows(const std::vector<vessik::AuditedPlugin>& plugins,
                                      const AuditFilter& filter, std::string_view query);

// Orders the rows by the comparators in turn; rows that every comparator finds equal keep their
// order. `keys` belongs to `plugins`, entry by entry.
void sortRows(std::vector<std::size_t>& rows, const std::vector<vessik::AuditedPlugin>& plugins,
              const std::vector<CollationKeys>& keys,
              const std::vector<AuditSortComparator>& sortOrder);

} // namespace bramlet
