/*
 * Holds the filter chips in a scroll area without visible scroll bars. The constructor creates one
 * chip per entry of chipOrder and sends clicks to the view model; refresh() then carries the
 * active filter and the counts back to the chips. A click does not mark the chip itself, so the
 * highlight moves with the next refresh().
 */
#include "app/auditor/AuditorFilterChipRow.hpp"

#include "app/auditor/AuditorFilterChip.hpp"
#include "app/models/auditor/AuditFilter.hpp"
#include "app/models/auditor/AuditorFilterChipRowPresenter.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include <QHBoxLayout>

namespace bramlet {

AuditorFilterChipRow::AuditorFilterChipRow(PluginAuditorViewModel& viewModel, QWidget* parent)
    : QScrollArea(parent), viewModel_(viewModel) {
    setObjectName("filterChipRow");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip grow to the width of the viewport, where the trailing stretch keeps the chips
    // to the left.
    setWidgetResizable(true);
    auto* strip = new QWidget(this);
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(6);
    for (const AuditFilter& filter : chipOrder) {
        auto* chip = new AuditorFilterChip(filter, strip);
        connect(chip, &AuditorFilterChip::clicked, this,
                [this, filter] { viewModel_.setActiveFilter(filter); });
        row->addWidget(chip);
        chips_.push_back(chip);
    }
    row->addStretch(1);
    setWidget(strip);
    viewport()->setAutoFillBackground(false);
    // Measured after the chips are added, because the strip's height comes from the chips plus 8
    // pixels above and below.
    setFixedHeight(strip->sizeHint().height());
}

void AuditorFilterChipRow::refresh() {
    for (AuditorFilterChip* chip : chips_) {
        chip->setState(viewModel_.activeFilter() == chip->filter(),
                       AuditorFilterChipRowPresenter::count(chip->filter(), viewModel_.plugins()));
    }
}

} // namespace bramlet
