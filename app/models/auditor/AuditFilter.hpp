// The auditor's filter chips and its search: which plug-ins the table shows. A plug-in is shown
// when it passes the active chip and the search query.
#pragma once

#include "Vessik/model/AuditModels.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace bramlet {

class AuditFilter {
public:
    enum class Kind { all, intelOnly, duplicates, format };

    static constexpr AuditFilter all() { return AuditFilter(Kind::all); }
    static constexpr AuditFilter intelOnly() { return AuditFilter(Kind::intelOnly); }
    static constexpr AuditFilter duplicates() { return AuditFilter(Kind::duplicates); }
    static constexpr AuditFilter format(vessik::PlugInFormat format) {
        return AuditFilter(Kind::format, format);
    }

    constexpr AuditFilter() = default;
    constexpr Kind kind() const { return kind_; }
    // Meaningful only for a format filter.
    constexpr vessik::PlugInFormat pluginFormat() const { return format_; }

    // "all", "intel", "duplicates", or the format's text ("AU", ...).
    std::string_view id() const;

    bool passes(const vessik::AuditedPlugin& plugin) const;

    // Only format filters carry a format, so only they compare it.
    friend constexpr bool operator==(const AuditFilter& a, const AuditFilter& b) {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::format || a.format_ == b.format_);
    }

private:
    constexpr explicit AuditFilter(Kind kind,
                                   vessik::PlugInFormat format = vessik::PlugInFormat::au)
        : kind_(kind), format_(format) {}

    Kind kind_ = Kind::all;
    vessik::PlugInFormat format_ = vessik::PlugInFormat::au;
};

// The chip row's order: All, Intel-only, Duplicates, then one chip per format in format order.
inline constexpr std::array<AuditFilter, 8> chipOrder = {
    AuditFilter::all(),
    AuditFilter::intelOnly(),
    AuditFilter::duplicates(),
    AuditFilter::format(vessik::PlugInFormat::au),
    AuditFilter::format(vessik::PlugInFormat::vst3),
    AuditFilter::format(vessik::PlugInFormat::vst2),
    AuditFilter::format(vessik::PlugInFormat::aax),
    AuditFilter::format(vessik::PlugInFormat::clap),
};

// The search field's text as the matcher uses it: trimmed of white space and line breaks, then
// lower-cased. Empty matches everything.
std::string searchQuery(std::string_view searchText);

// Whether the query is a run of the lower-cased name, vendor name, bundle identifier or version.
bool matchesQuery(const vessik::AuditedPlugin& plugin, std::string_view query);

} // namespace bramlet

template <> struct std::hash<bramlet::AuditFilter> {
    std::size_t operator()(const bramlet::AuditFilter& filter) const noexcept {
        const auto kind = static_cast<std::size_t>(filter.kind());
        return filter.kind() == bramlet::AuditFilter::Kind::format
                   ? kind * 16 + static_cast<std::size_t>(filter.pluginFormat())
                   : kind;
    }
};
