/*
 * Sets up the scanning placeholder with its texts and sizes and copies the latest useful log line
 * from the view model into its detail line.
 */
#include "app/batch/ScanningState.hpp"

#include "app/models/batch/ScanningStatePresenter.hpp"

namespace bramlet {

ScanningState::ScanningState(BatchInstallerViewModel& model, QWidget* parent)
    : ScanningPlaceholder({.headline = ScanningStatePresenter::headline(),
                           .headlineStyle = TextStyle::headline,
                           .headlineTint = Tint::primary,
                           .spacing = 14,
                           .indicatorSize = {220, 8},
                           .detailMaximumWidth = 540},
                          parent),
      model_(model) {
    setObjectName("scanningState");
    // Fills the detail line at once, so log lines that already exist show without waiting for the
    // next one.
    refresh();
}

void ScanningState::refresh() {
    // One line: a line break inside it does not start a second one.
    setDetail(ScanningStatePresenter::newestMeaningfulLogLine(model_.liveLogLines()));
}

} // namespace bramlet
