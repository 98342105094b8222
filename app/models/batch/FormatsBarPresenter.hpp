// The formats bar, the empty state and the scanning state of the batch screen.
#pragma once

#include "app/models/ScreenText.hpp"

#include "Vessik/model/PlugInFormat.hpp"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bramlet::FormatsBarPresenter {

// The checkbox title: the format's own name, never translated.
QString formatTitle(vessik::PlugInFormat format);
QString formatTooltip();
// "Select All" while fewer than all five formats are allowed.
bool showsSelectAll(const std::set<vessik::PlugInFormat>& enabled);
// "No formats selected" while none is.
bool showsNoFormatsWarning(const std::set<vessik::PlugInFormat>& enabled);

// The three lines on what the installer does, under the empty state's button.
std::vector<SymbolLabel> emptyStateAssurances();

// The scanning state's line: the newest log line that is not blank, without the spaces and
// tabs at its ends; absent when every line is blank.
std::optional<QString> newestMeaningfulLogLine(const std::vector<std::string>& lines);

} // namespace bramlet::FormatsBarPresenter
