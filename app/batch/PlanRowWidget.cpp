/*
 * Lays out one plan as a row and later changes it in place. The constructor builds the widgets and
 * ends with present, which sets what may change during a run: badge, label tint, target texts,
 * installer options, failure and dimming. The label text, signer, pills, file names, vendor line
 * and notes are set once, so a change to those needs a new widget. InstallQueue asks its rows for
 * badgeWidth and hands the widest back through setBadgeColumnWidth, which moves the parts under
 * the label too.
 */
#include "app/batch/PlanRowWidget.hpp"

#include "app/ui/FormatPill.hpp"
#include "app/ui/PillBadge.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr int badgeGap = 10;

} // namespace

PlanRowWidget::PlanRowWidget(const vessik::InstallPlan& plan,
                             const InstallQueuePresenter::PlanRow& row, QWidget* parent)
    : QWidget(parent) {
    setObjectName("planRow");
    // Rows share one object name, so the plan's id is what tells them apart.
    setProperty("planID", QString::fromStdString(plan.id.toString()));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(badgeGap);
    badgeColumn_ = new QWidget(this);
    badgeColumn_->setFixedWidth(defaultBadgeColumnWidth);
    auto* badgeLayout = new QHBoxLayout(badgeColumn_);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badge_ = new PillBadge(row.badge, badgeColumn_);
    badge_->setObjectName("planBadge");
    badgeLayout->addWidget(badge_);
    // Takes up the rest of the column, so a narrow badge keeps its own width at the left edge.
    badgeLayout->addStretch(1);
    header->addWidget(badgeColumn_);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    label_ =
        ScreenParts::nameLabel(row.label, TextStyle::callout, row.labelTint, QFont::DemiBold, this);
    label_->setObjectName("planLabel");
    titleLine->addWidget(label_);
    if (row.dragCopyPill) {
        auto* pill = new PillBadge(*row.dragCopyPill, this);
        pill->setObjectName("dragCopyPill");
        titleLine->addWidget(pill);
    }
    if (row.restartPill) {
        auto* pill = new PillBadge(*row.restartPill, this);
        pill->setObjectName("restartPill");
        titleLine->addWidget(pill);
    }
    titleLine->addStretch(1);
    titles->addLayout(titleLine);
    // Shortened in the middle, so the Team ID at its end stays.
    auto* signer = ScreenParts::nameLabel(row.signer, TextStyle::caption2, Tint::secondary,
                                          std::nullopt, this);
    signer->setObjectName("planSigner");
    titles->addWidget(signer);
    header->addLayout(titles, 1);

    auto* pills = new QHBoxLayout;
    pills->setSpacing(4);
    // The format pills come from the plan itself rather than the presented row, and present does
    // not touch them.
    for (const auto format : vessik::selectedFormats(plan)) {
        auto* pill = new FormatPill(format, this);
        pill->setObjectName("formatPill");
        pills->addWidget(pill);
    }
    header->addLayout(pills);
    stack->addLayout(header);

    auto* targets = indentedStack(stack, 3);
    for (const auto& target : row.targets) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* name = ScreenParts::nameLabel(target.fileName, TextStyle::caption, Tint::primary,
                                            QFont::Medium, this);
        name->setObjectName("targetName");
        line->addWidget(name, 0);
        // Left empty here; the call to present at the end of the constructor fills it in.
        auto* text = ScreenParts::label({}, TextStyle::caption, Tint::primary, std::nullopt, this);
        text->setObjectName("targetLine");
        // The versions read whole; a long file name gives way.
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        line->addWidget(text);
        auto* option = ScreenParts::label(InstallQueuePresenter::installerOptionText(),
                                          TextStyle::caption2, Tint::orange, std::nullopt, this);
        option->setObjectName("installerOption");
        line->addWidget(option);
        line->addStretch(1);
        targets->addLayout(line);
        // Kept in the order of row.targets, because present pairs widgets with targets by index.
        targets_.push_back({text, option});
    }
    if (row.vendorDefaultsLine) {
        auto* vendor = ScreenParts::label(*row.vendorDefaultsLine, TextStyle::caption,
                                          Tint::secondary, std::nullopt, this);
        vendor->setObjectName("vendorDefaults");
        vendor->setWordWrap(true);
        targets->addWidget(vendor);
    }
    // The stack is made only when there are notes, so a plan without any gets no extra gap.
    if (!row.notes.empty()) {
        auto* notes = indentedStack(stack, 2);
        for (const auto& note : row.notes) {
            auto* line =
                ScreenParts::label(note, TextStyle::caption2, Tint::secondary, std::nullopt, this);
            line->setObjectName("planNote");
            line->setWordWrap(true);
            notes->addWidget(line);
        }
    }
    failure_ = ScreenParts::label({}, TextStyle::caption, Tint::red, std::nullopt, this);
    failure_->setObjectName("planFailure");
    failure_->setWordWrap(true);
    // The failure label is made for every row, even one that never fails, so that present can show
    // it later without building anything.
    indentedStack(stack, 0)->addWidget(failure_);
    present(row);
}

QVBoxLayout* PlanRowWidget::indentedStack(QVBoxLayout* parent, int spacing) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(spacing);
    // The indent is the badge column plus the header's gap, 96 + 10 = 106 at first, which puts
    // these parts directly under the label.
    stack->setContentsMargins(defaultBadgeColumnWidth + badgeGap, 0, 0, 0);
    parent->addLayout(stack);
    // Remembered so that setBadgeColumnWidth can shift this stack along with the column.
    indented_.push_back(stack);
    return stack;
}

int PlanRowWidget::badgeWidth() const {
    // The size hint is what the badge would like, whatever room the fixed column gives it now, so
    // a badge too wide for the column can still ask for more.
    return badge_->sizeHint().width();
}

void PlanRowWidget::setBadgeColumnWidth(int width) {
    // InstallQueue calls this after each refresh, so an unchanged width returns early and leaves
    // the layouts alone. The minimum is tested as well, since it shows that the width was really
    // fixed and not just the current size.
    if (badgeColumn_->width() == width && badgeColumn_->minimumWidth() == width) {
        return;
    }
    badgeColumn_->setFixedWidth(width);
    for (QVBoxLayout* stack : indented_) {
        // Uses the same sum as indentedStack: a column of 110 moves the indent to 120, and the
        // parts stay under the label.
        stack->setContentsMargins(width + badgeGap, 0, 0, 0);
    }
}

void PlanRowWidget::present(const InstallQueuePresenter::PlanRow& row) {
    badge_->setContent(row.badge);
    ScreenParts::setTint(label_, row.labelTint);
    // Bounded by both lists, so a row with fewer or more targets than were built does not index
    // past either one.
    for (std::size_t i = 0; i < targets_.size() && i < row.targets.size(); ++i) {
        const auto& target = row.targets[i];
        QLabel* text = targets_[i].text;
        if (text->text() != target.text) {
            text->setText(target.text);
        }
        ScreenParts::setTint(text, target.tint);
        targets_[i].installerOption->setVisible(target.installerOption);
    }
    failure_->setVisible(row.failureMessage.has_value());
    // When there is no message the label is only hidden and keeps its old text, which the next
    // differing message replaces.
    if (row.failureMessage && failure_->text() != *row.failureMessage) {
        failure_->setText(*row.failureMessage);
    }
    const bool dimmed = row.opacity < 1.0;
    // The effect exists only while the row is dimmed; a row at full opacity is painted without
    // one.
    if (dimmed && dimming_ == nullptr) {
        dimming_ = new QGraphicsOpacityEffect(this);
        dimming_->setOpacity(row.opacity);
        setGraphicsEffect(dimming_);
    } else if (!dimmed && dimming_ != nullptr) {
        setGraphicsEffect(nullptr); // deletes the effect
        // The pointer must be cleared along with the effect. Otherwise it would dangle, and the
        // next dimming would take the effect as still present and not make a new one.
        dimming_ = nullptr;
    }
    // Mirrors the opacity on the widget, where it can be read even when there is no effect.
    setProperty("opacity", row.opacity);
}

} // namespace bramlet
