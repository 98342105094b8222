/*
 * Turns a plug-in format into its label and gives it to PillBadge with the fixed tag look.
 */
#include "app/ui/FormatPill.hpp"

#include "app/models/StatusPills.hpp"
#include "app/ui/PillPainter.hpp"

namespace bramlet {

FormatPill::FormatPill(vessik::PlugInFormat format, QWidget* parent)
    : PillBadge(StatusPills::formatPillText(format), PillLook::tag(), parent) {}

} // namespace bramlet
