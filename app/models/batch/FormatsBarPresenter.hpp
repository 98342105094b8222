// The batch screen's formats bar: one toggle per format, "Select All" and the warning when no
// format is allowed.
#pragma once

#include "app/models/ScreenText.hpp"

#include "Vessik/model/PlugInFormat.hpp"

#include <QString>

#include <set>

namespace bramlet::FormatsBarPresenter {

// The checkbox title: the format's own name, never translated.
QString formatTitle(vessik::PlugInFormat format);
QString formatTooltip();
// "Select All" while fewer than all five formats are allowed.
bool showsSelectAll(const std::set<vessik::PlugInFormat>& enabled);
// "No formats selected" while none is.
bool showsNoFormatsWarning(const std::set<vessik::PlugInFormat>& enabled);

QString heading(); // "Allowed Formats"
QString selectAllTitle();
QString noFormatsWarning(); // "No formats selected"

} // namespace bramlet::FormatsBarPresenter
