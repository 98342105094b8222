/*
 * Has StatusPills turn a plan's status and optional run state into pill content, at construction
 * and again in setState(), where content equal to the present one changes nothing.
 */
#include "app/ui/PlanStatusBadge.hpp"

#include "app/models/StatusPills.hpp"

namespace bramlet {

PlanStatusBadge::PlanStatusBadge(vessik::PlanStatus status,
                                 const std::optional<PlanExecutionState>& runState, QWidget* parent)
    : PillBadge(StatusPills::planStatusPill(status, runState), parent) {}

void PlanStatusBadge::setState(vessik::PlanStatus status,
                               const std::optional<PlanExecutionState>& runState) {
    setContent(StatusPills::planStatusPill(status, runState));
}

} // namespace bramlet
