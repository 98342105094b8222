// What the status pills of both screens show: a text, a tint and an optional symbol name. The
// plan badge shows the run state once a run has touched the plan and the preview status before;
// the two "Review" pills and the two "Skipped" pills look alike but carry different symbols, so
// a glance tells a preview remark from a run result.
#pragma once

#include "app/models/Tint.hpp"
#include "app/models/batch/PlanExecutionState.hpp"

#include "Vessik/model/AuditModels.hpp"
#include "Vessik/model/PlanStatus.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <QString>

#include <optional>

namespace bramlet {

struct PillContent {
    QString text;
    Tint tint = Tint::secondary;
    std::optional<QString> symbol; // absent: the text alone

    friend bool operator==(const PillContent&, const PillContent&) = default;
};

namespace StatusPills {

// The preview status of a plan.
PillContent statusPill(vessik::PlanStatus status);
// The run state once it is anything but pending, else the preview status.
PillContent planStatusPill(vessik::PlanStatus status,
                           const std::optional<PlanExecutionState>& runState);
PillContent architecturePill(vessik::BinaryArchitecture architecture);
// The format's own name ("AU", "VST3", …), never translated.
QString formatPillText(vessik::PlugInFormat format);

} // namespace StatusPills
} // namespace bramlet
