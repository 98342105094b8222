// The plug-in table's columns and the texts of its cells. Dates and sizes share one format
// with the detail panel's copies.
#pragma once

#include "app/models/Tint.hpp"
#include "app/models/auditor/AuditSortOption.hpp"

#include "Vessik/base/Dates.hpp"
#include "Vessik/model/AuditModels.hpp"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace bramlet {

enum class AuditColumn { plugin, vendor, version, formats, architecture, added, modified, size };

struct AuditColumnSpec {
    AuditColumn column;
    const char* title;
    std::optional<AuditSortKey> sortKey; // none: the column does not sort
    int minimumWidth;
    int idealWidth;
    std::optional<int> maximumWidth; // none: no limit
};

inline constexpr std::array<AuditColumnSpec, 8> auditColumns = {{
    {AuditColumn::plugin, "Plugin", AuditSortKey::name, 150, 200, std::nullopt},
    {AuditColumn::vendor, "Vendor", AuditSortKey::vendorName, 120, 165, std::nullopt},
    {AuditColumn::version, "Version", AuditSortKey::version, 62, 78, 110},
    {AuditColumn::formats, "Formats", std::nullopt, 110, 150, std::nullopt},
    {AuditColumn::architecture, "Arch", AuditSortKey::architecture, 95, 110, 130},
    {AuditColumn::added, "Added", AuditSortKey::dateAdded, 80, 95, 120},
    {AuditColumn::modified, "Modified", AuditSortKey::dateModified, 80, 95, 120},
    {AuditColumn::size, "Size", AuditSortKey::totalSize, 65, 78, 100},
}};

// The column whose sort key is `key`; every key has one.
int columnOfSortKey(AuditSortKey key);

namespace AuditCells {

QString columnTitle(AuditColumn column);

QString dash(); // "—", for what is absent

// The version, or "—" in the secondary colour.
QString version(const std::optional<std::string>& version);
Tint versionTint(const std::optional<std::string>& version);

// The medium date of the user's locale, "Today" and "Yesterday" for recent ones; "—" when absent.
QString date(const std::optional<vessik::Date>& date);

// A file size of 1 byte or more, as file sizes read ("1.5 MB"); none below.
std::optional<QString> size(std::int64_t bytes);
// The Size column: the size, or "—".
QString sizeCell(std::int64_t bytes);

// The duplicate mark's tooltip: the plug-in's warning, or a general one.
QString duplicateTooltip(const std::optional<std::string>& warning);

} // namespace AuditCells
} // namespace bramlet
