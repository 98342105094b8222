// The install queue: its headline and a card with one row per plan of the preview. Rows are
// made when the preview changes and updated in place after that (badge, dimming, target lines,
// failure), so a runner event costs no new widgets.
#pragma once

#include "app/models/batch/InstallQueuePresenter.hpp"

#include "Vessik/model/InstallPlan.hpp"

#include <QWidget>

#include <optional>
#include <set>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace bramlet {

class Card;
class PlanRowWidget;

class InstallQueue final : public QWidget {
    Q_OBJECT
public:
    explicit InstallQueue(QWidget* parent);
    // New rows for a new preview.
    void setPlans(const std::vector<vessik::InstallPlan>& plans,
                  const InstallQueuePresenter::QueueInputs& inputs);
    // The same rows with the current run states, toggles and formats.
    void refresh(const std::vector<vessik::InstallPlan>& plans,
                 const InstallQueuePresenter::QueueInputs& inputs);
    void setHeadline(std::size_t installableCount, std::size_t planCount);

private:
    // What every row reads besides its own run state; a run's events change only the states,
    // so only the rows whose state changed are presented again.
    struct SharedInputs {
        bool skipUpToDate = false;
        bool isInstalling = false;
        bool hasSummary = false;
        std::set<vessik::PlugInFormat> enabledFormats;
        friend bool operator==(const SharedInputs&, const SharedInputs&) = default;
    };
    static SharedInputs sharedInputs(const InstallQueuePresenter::QueueInputs& inputs);
    void alignBadgeColumns();
    static std::optional<PlanExecutionState>
    stateOf(const vessik::InstallPlan& plan, const InstallQueuePresenter::QueueInputs& inputs);

    QLabel* headline_;
    Card* card_;
    QVBoxLayout* rows_;
    std::vector<PlanRowWidget*> rowWidgets_;
    SharedInputs presentedShared_;
    std::vector<std::optional<PlanExecutionState>> presentedStates_;
};

} // namespace bramlet
