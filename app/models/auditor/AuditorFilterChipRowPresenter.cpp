/*
 * Supplies what a filter chip draws: its title, an optional number and its colours. The number
 * comes from running the chip's own filter over the list passed in, so a call costs one walk
 * through that list.
 */
#include "app/models/auditor/AuditorFilterChipRowPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include <algorithm>

namespace bramlet::AuditorFilterChipRowPresenter {

QString title(const AuditFilter& filter) {
    switch (filter.kind()) {
    case AuditFilter::Kind::all:
        return screenText("All");
    case AuditFilter::Kind::intelOnly:
        return screenText("Intel-only");
    case AuditFilter::Kind::duplicates:
        return screenText("Duplicates");
    // A format chip leaves the switch and takes its id as title, so a new kind added without its
    // own case would show its id too.
    case AuditFilter::Kind::format:
        break;
    }
    return verbatim(filter.id());
}

std::optional<std::int64_t> count(const AuditFilter& filter,
                                  const std::vector<vessik::AuditedPlugin>& plugins) {
    if (filter.kind() == AuditFilter::Kind::all) {
        return std::nullopt;
    }
    const std::int64_t counted =
        std::count_if(plugins.begin(), plugins.end(),
                      [&](const vessik::AuditedPlugin& plugin) { return filter.passes(plugin); });
    // Zero becomes no value, so a caller needs one check to leave the number out.
    if (counted < 1) {
        return std::nullopt;
    }
    return counted;
}

Look look(bool selected) {
    if (selected) {
        return {Tint::white, Tint::white, 0.85, Tint::accent, 1.0, true};
    }
    return {Tint::primary, Tint::secondary, 1.0, Tint::primary, 0.06, false};
}

} // namespace bramlet::AuditorFilterChipRowPresenter
