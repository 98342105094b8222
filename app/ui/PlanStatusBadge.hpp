// A plan's run state or preview status as a badge.
#pragma once

#include "app/models/batch/PlanExecutionState.hpp"
#include "app/ui/PillBadge.hpp"

#include "Vessik/model/PlanStatus.hpp"

#include <optional>

namespace bramlet {

class PlanStatusBadge final : public PillBadge {
    Q_OBJECT
public:
    PlanStatusBadge(vessik::PlanStatus status, const std::optional<PlanExecutionState>& runState,
                    QWidget* parent = nullptr);
    void setState(vessik::PlanStatus status, const std::optional<PlanExecutionState>& runState);
};

} // namespace bramlet
