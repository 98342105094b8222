#include "app/batch/ScanningState.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/FormatsBarPresenter.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr int logLineMaximumWidth = 540;

} // namespace

ScanningState::ScanningState(BatchInstallerViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("scanningState");
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(14);
    stack->addStretch(1);

    auto* busy = new QProgressBar(this);
    busy->setObjectName("scanningIndicator");
    busy->setRange(0, 0); // indeterminate
    busy->setTextVisible(false);
    busy->setFixedSize(220, 8);
    stack->addWidget(busy, 0, Qt::AlignHCenter);

    auto* headline =
        ScreenParts::label(screenText("Inspecting installers and verifying signatures…"),
                           TextStyle::headline, Tint::primary, std::nullopt, this);
    headline->setObjectName("scanningHeadline");
    stack->addWidget(headline, 0, Qt::AlignHCenter);

    logLine_ = new ElidedLabel(Qt::ElideRight, this);
    ScreenParts::setTint(logLine_, Tint::secondary);
    logLine_->setFont(TextStyles::font(TextStyle::caption, std::nullopt, TextStyles::monospaced));
    logLine_->setObjectName("scanningLogLine");
    logLine_->setMaximumWidth(logLineMaximumWidth);
    stack->addWidget(logLine_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    refresh();
}

void ScanningState::refresh() {
    const auto line = FormatsBarPresenter::newestMeaningfulLogLine(model_.liveLogLines());
    logLine_->setVisible(line.has_value());
    if (!line) {
        return;
    }
    // One line: a line break inside it does not start a second one.
    logLine_->setFullText(*line);
}

} // namespace bramlet
