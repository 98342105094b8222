// What fills the middle of the auditor screen, the empty state's texts and the status banner's
// look.
#pragma once

#include "app/models/Tint.hpp"
#include "app/models/auditor/AuditFilter.hpp"

#include <QString>

#include <cstddef>
#include <string>

namespace bramlet::AuditorContent {

enum class Centre { scanning, empty, table };

// The scanning placeholder only while nothing is listed yet; a rescan keeps the table or the
// empty state in place.
Centre centre(bool isScanning, std::size_t pluginCount, std::size_t shownCount);

QString scanningText(); // "Scanning /Library and ~/Library audio plugins…"
// "No Audio Plugins Found" when nothing is installed, else "No Plugins Match Your Filter".
QString emptyHeadline(std::size_t pluginCount);
// "Clear Filters" shows while a search or a chip other than All narrows the list.
bool showsClearFilters(const std::string& searchText, const AuditFilter& activeFilter);
QString clearFiltersTitle();

struct BannerLook {
    QString symbol;
    Tint tint; // the symbol, and the row's fill at Theme::Opacity::errorFill
    friend bool operator==(const BannerLook&, const BannerLook&) = default;
};
BannerLook banner(bool isError);

} // namespace bramlet::AuditorContent
