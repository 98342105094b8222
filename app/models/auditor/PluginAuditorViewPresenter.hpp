// What fills the middle of the auditor screen, and the scanning placeholder's text.
#pragma once

#include <QString>

#include <cstddef>

namespace bramlet::PluginAuditorViewPresenter {

enum class Centre { scanning, empty, table };

// The scanning placeholder only while nothing is listed yet; a rescan keeps the table or the
// empty state in place.
Centre centre(bool isScanning, std::size_t pluginCount, std::size_t shownCount);

QString scanningText(); // "Scanning /Library and ~/Library audio plugins…"

} // namespace bramlet::PluginAuditorViewPresenter
