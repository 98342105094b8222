// The header bar's texts, symbols and enabled states.
#pragma once

#include "app/models/auditor/AuditSortOption.hpp"

#include "Vessik/audit/PluginAuditor.hpp"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace bramlet::AuditorHeaderBarPresenter {

QString searchPrompt();                                   // "Search name, vendor, or bundle ID…"
QString shownCount(std::size_t shown, std::size_t total); // "3 of 10 plugins"

QString sortMenuTitle(AuditSortOption current); // "Sort: Name"
QString sortItemTitle(AuditSortOption option);  // "Name", "Date Added", …
// "checkmark" on the current option's item, none on the others.
QString sortItemSymbol(AuditSortOption option, AuditSortOption current);
QString directionSymbol(SortOrder order); // "arrow.up" / "arrow.down"
QString directionTooltip(SortOrder order);

QString verifyTitle(bool isVerifying,
                    std::int64_t verified); // "Verify Signatures", "Verifying (2)…"
bool verifyEnabled(bool isVerifying, std::size_t shown);

QString exportMenuTitle();                                           // "Export Inventory"
QString exportItemTitle(vessik::PluginAuditor::ExportFormat format); // "Export as CSV (.csv)"
bool exportEnabled(std::size_t shown);

QString rescanTooltip(); // "Rescan installed plugins"
bool rescanEnabled(bool isScanning);

} // namespace bramlet::AuditorHeaderBarPresenter
