// The auditor's empty state: its headline and whether "Clear Filters" shows.
#pragma once

#include "app/models/auditor/AuditFilter.hpp"

#include <QString>

#include <cstddef>
#include <string>

namespace bramlet::AuditorEmptyStatePresenter {

// "No Audio Plugins Found" when nothing is installed, else "No Plugins Match Your Filter".
QString headline(std::size_t pluginCount);
// "Clear Filters" shows while a search or a chip other than All narrows the list.
bool showsClearFilters(const std::string& searchText, const AuditFilter& activeFilter);
QString clearFiltersTitle();

} // namespace bramlet::AuditorEmptyStatePresenter
