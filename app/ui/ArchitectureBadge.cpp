/*
 * Shows an architecture by turning it into pill content through StatusPills, at construction and
 * again on each later change.
 */
#include "app/ui/ArchitectureBadge.hpp"

#include "app/models/StatusPills.hpp"

namespace bramlet {

ArchitectureBadge::ArchitectureBadge(vessik::BinaryArchitecture architecture, QWidget* parent)
    : PillBadge(StatusPills::architecturePill(architecture), parent) {}

void ArchitectureBadge::setArchitecture(vessik::BinaryArchitecture architecture) {
    setContent(StatusPills::architecturePill(architecture));
}

} // namespace bramlet
