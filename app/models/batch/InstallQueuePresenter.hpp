// The install queue: its headline and one row per plan of the preview, with the plan's badge,
// its target lines ("1.2.0 → 1.3.0", "(installer option)", "stays at …", "skipped (VST2
// unchecked)"), notes and failure, dimmed while the next run would leave it out.
#pragma once

#include "app/models/StatusPills.hpp"
#include "app/models/Tint.hpp"
#include "app/models/batch/PlanExecutionState.hpp"

#include "Vessik/base/Uuid.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <QString>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace bramlet::InstallQueuePresenter {

// "Install Queue (<installable> of <plans> selected)".
QString headline(std::size_t installableCount, std::size_t planCount);

struct QueueInputs {
    bool skipUpToDate = true;
    bool isInstalling = false;
    bool hasSummary = false;
    const std::map<vessik::Uuid, PlanExecutionState>* planStates = nullptr;
    const std::set<vessik::PlugInFormat>* enabledFormats = nullptr;
};

// "new" for a bundle not installed yet, its installed version, or "unreadable".
QString startingVersionText(const vessik::BundleTarget& target);

struct TargetLine {
    QString fileName;
    QString text;
    Tint tint = Tint::primary;
    bool installerOption = false; // "(installer option)" follows, in orange

    friend bool operator==(const TargetLine&, const TargetLine&) = default;
};

TargetLine targetLine(const vessik::BundleTarget& target,
                      const std::set<vessik::PlugInFormat>& enabledFormats);
QString installerOptionText();

struct PlanRow {
    bool excluded = false;
    double opacity = 1.0;
    PillContent badge;
    QString label;
    Tint labelTint = Tint::primary;
    std::optional<PillContent> dragCopyPill;
    std::optional<PillContent> restartPill;
    QString signer;
    std::vector<QString> formatPills;
    std::vector<TargetLine> targets;
    std::optional<QString> vendorDefaultsLine; // in place of the targets when there are none
    std::vector<QString> notes;
    std::optional<QString> failureMessage;
};

PlanRow planRow(const vessik::InstallPlan& plan, const QueueInputs& inputs);

} // namespace bramlet::InstallQueuePresenter
