// The filter chips: titles, counts over all plug-ins, and the look of a selected chip.
#pragma once

#include "app/models/Tint.hpp"
#include "app/models/auditor/AuditFilter.hpp"

#include "Vessik/model/AuditModels.hpp"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace bramlet::AuditorFilterChipRowPresenter {

// "All", "Intel-only", "Duplicates", or the format's text.
QString title(const AuditFilter& filter);

// The number a chip shows, counted over every plug-in whatever the search and the active chip;
// none for "All" and for a count of zero.
std::optional<std::int64_t> count(const AuditFilter& filter,
                                  const std::vector<vessik::AuditedPlugin>& plugins);

struct Look {
    Tint title;
    Tint count;
    double countOpacity;
    Tint fill;
    double fillOpacity;
    bool semibold;
    friend bool operator==(const Look&, const Look&) = default;
};

// Selected: white on the accent colour; otherwise primary text on a faint capsule.
Look look(bool selected);

} // namespace bramlet::AuditorFilterChipRowPresenter
