/*
 * Shows how far an install run has come, in an accent-tinted card. The constructor builds the
 * widgets with an empty title and heartbeat, and present fills them in from the current index, the
 * total and an optional note. The wording and the progress figures come from the presenter; this
 * class only scales the figures to the bar.
 */
#include "app/batch/InstallProgressBlock.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/InstallProgressBlockPresenter.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr double strokeOpacity = 0.25;

} // namespace

InstallProgressBlock::InstallProgressBlock(QWidget* parent)
    : Card(Card::tinted(Tint::accent, Theme::Opacity::blockFill, strokeOpacity), parent) {
    setObjectName("installProgress");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* busy = new QProgressBar(this);
    // A range of 0 to 0 puts a QProgressBar in its busy state, so this small bar shows activity
    // only; the progress itself is on bar_ below.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(48, 6);
    top->addWidget(busy);
    title_ = ScreenParts::label({}, TextStyle::callout, Tint::primary, QFont::DemiBold, this);
    title_->setObjectName("installProgressTitle");
    top->addWidget(title_);
    top->addStretch(1);
    heartbeat_ = ScreenParts::label({}, TextStyle::caption, Tint::secondary, std::nullopt, this);
    heartbeat_->setObjectName("heartbeatNote");
    top->addWidget(heartbeat_);
    stack->addLayout(top);

    bar_ = new QProgressBar(this);
    bar_->setObjectName("installProgressBar");
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    stack->addWidget(bar_);

    auto* footnote = ScreenParts::label(InstallProgressBlockPresenter::progressFootnote(),
                                        TextStyle::caption2, Tint::secondary, std::nullopt, this);
    footnote->setWordWrap(true);
    stack->addWidget(footnote);
}

void InstallProgressBlock::present(std::int64_t currentIndex, std::int64_t total,
                                   const std::optional<std::string>& heartbeatNote) {
    title_->setText(InstallProgressBlockPresenter::progressTitle(currentIndex, total));
    // Without a note the label is both hidden and emptied, so an old heartbeat does not linger.
    heartbeat_->setVisible(heartbeatNote.has_value());
    heartbeat_->setText(heartbeatNote ? verbatim(*heartbeatNote) : QString());
    const auto progress = InstallProgressBlockPresenter::progressValue(currentIndex, total);
    // The bar counts in thousandths, so a fraction of any total shows.
    bar_->setRange(0, 1000);
    // Multiplied before dividing, then cut to a whole number: a value of 1 out of 3 gives 333, and
    // 2 out of 3 gives 666.
    bar_->setValue(static_cast<int>(1000 * progress.value / progress.total));
}

} // namespace bramlet
