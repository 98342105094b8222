/*
 * Keeps a list of plan rows in step with a run while presenting as few of them again as it can.
 * setPlans builds the rows and records what they were drawn from; refresh compares new inputs with
 * that record. rowWidgets_ and presentedStates_ follow the plans by index, so refresh needs the
 * same plans in the same order as the last setPlans.
 */
#include "app/batch/InstallQueue.hpp"

#include "app/batch/PlanRowWidget.hpp"
#include "app/ui/Card.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace bramlet {

InstallQueue::InstallQueue(QWidget* parent) : QWidget(parent) {
    setObjectName("installQueue");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    headline_ = ScreenParts::label({}, TextStyle::headline, Tint::primary, std::nullopt, this);
    headline_->setObjectName("installQueueHeadline");
    stack->addWidget(headline_);
    card_ = new Card(Card::controlBackground(), this);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    stack->addWidget(card_);
}

InstallQueue::SharedInputs
InstallQueue::sharedInputs(const InstallQueuePresenter::QueueInputs& inputs) {
    // The formats are copied, so a later change to the caller's set shows up as a difference in
    // refresh. A null pointer counts as an empty set.
    return {inputs.skipUpToDate, inputs.isInstalling, inputs.hasSummary,
            inputs.enabledFormats ? *inputs.enabledFormats : std::set<vessik::PlugInFormat>{}};
}

std::optional<PlanExecutionState>
InstallQueue::stateOf(const vessik::InstallPlan& plan,
                      const InstallQueuePresenter::QueueInputs& inputs) {
    if (inputs.planStates == nullptr) {
        return std::nullopt;
    }
    const auto entry = inputs.planStates->find(plan.id);
    // A plan without an entry gives the same empty result as a missing map.
    return entry == inputs.planStates->end() ? std::nullopt : std::optional(entry->second);
}

void InstallQueue::setPlans(const std::vector<vessik::InstallPlan>& plans,
                            const InstallQueuePresenter::QueueInputs& inputs) {
    ScreenParts::clearLayout(rows_);
    // Emptied along with the layout, so that refresh never reaches a row of the previous preview.
    rowWidgets_.clear();
    rowWidgets_.reserve(plans.size());
    presentedShared_ = sharedInputs(inputs);
    presentedStates_.clear();
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (i > 0) {
            rows_->addWidget(ScreenParts::horizontalDivider(card_));
        }
        auto* row =
            new PlanRowWidget(plans[i], InstallQueuePresenter::planRow(plans[i], inputs), card_);
        rows_->addWidget(row);
        rowWidgets_.push_back(row);
        presentedStates_.push_back(stateOf(plans[i], inputs));
    }
    alignBadgeColumns();
}

void InstallQueue::alignBadgeColumns() {
    // Starting from the default keeps the column at 96 or more: badges asking for 80 and 110 give
    // every row 110. The search starts afresh each time, so the column narrows again when a wide
    // badge goes.
    int widest = PlanRowWidget::defaultBadgeColumnWidth;
    for (const PlanRowWidget* row : rowWidgets_) {
        widest = std::max(widest, row->badgeWidth());
    }
    for (PlanRowWidget* row : rowWidgets_) {
        row->setBadgeColumnWidth(widest);
    }
}

void InstallQueue::setHeadline(std::size_t installableCount, std::size_t planCount) {
    headline_->setText(InstallQueuePresenter::headline(installableCount, planCount));
}

void InstallQueue::refresh(const std::vector<vessik::InstallPlan>& plans,
                           const InstallQueuePresenter::QueueInputs& inputs) {
    SharedInputs shared = sharedInputs(inputs);
    // A changed toggle or format set can alter any row, so it overrides the state comparison
    // below.
    const bool allRows = shared != presentedShared_;
    presentedShared_ = std::move(shared);
    for (std::size_t i = 0; i < plans.size() && i < rowWidgets_.size(); ++i) {
        auto state = stateOf(plans[i], inputs);
        if (!allRows && state == presentedStates_[i]) {
            continue;
        }
        rowWidgets_[i]->present(InstallQueuePresenter::planRow(plans[i], inputs));
        presentedStates_[i] = std::move(state);
    }
    // A row presented above may have a new badge that asks for another width.
    alignBadgeColumns();
}

} // namespace bramlet
