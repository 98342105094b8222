// One plan of the install queue: its badge, label, signer and format pills, the target lines, the
// notes and the failure, presented again in place when the plan's row changes.
#pragma once

#include "app/models/batch/InstallQueuePresenter.hpp"

#include "Vessik/model/InstallPlan.hpp"

#include <QWidget>

#include <vector>

class QGraphicsOpacityEffect;
class QLabel;
class QVBoxLayout;

namespace bramlet {

class PillBadge;

class PlanRowWidget final : public QWidget {
    Q_OBJECT
public:
    PlanRowWidget(const vessik::InstallPlan& plan, const InstallQueuePresenter::PlanRow& row,
                  QWidget* parent);
    void present(const InstallQueuePresenter::PlanRow& row);
    // The width the badge asks for, and the column every row of the card gives its badge.
    int badgeWidth() const;
    void setBadgeColumnWidth(int width);

    // The badge column, so that every label of the card starts at the same place; it widens for
    // a badge that needs more ("Verified (15)").
    static constexpr int defaultBadgeColumnWidth = 96;

private:
    QVBoxLayout* indentedStack(QVBoxLayout* parent, int spacing);

    struct TargetWidgets {
        QLabel* text;
        QLabel* installerOption;
    };
    QWidget* badgeColumn_;
    PillBadge* badge_;
    QLabel* label_;
    std::vector<QVBoxLayout*> indented_; // the parts under the label
    std::vector<TargetWidgets> targets_;
    QLabel* failure_;
    QGraphicsOpacityEffect* dimming_ = nullptr;
};

} // namespace bramlet
