/*
 * Builds two centred columns of widgets, one with a progress bar and one with a headline and a
 * button. The scanning column is fixed once constructed. The empty state takes its headline and
 * button visibility from the view model on each rebuild(), and a click on the button goes back to
 * the view model. Child widgets belong to their Qt parents.
 */
#include "app/auditor/AuditorCentreStates.hpp"

#include "app/models/auditor/AuditorContentPresenter.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace bramlet {

ScanningPlaceholder::ScanningPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName("scanningPlaceholder");
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred.
    column->addStretch(1);
    auto* progress = new QProgressBar(this);
    progress->setRange(0, 0); // indeterminate
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    column->addWidget(progress, 0, Qt::AlignHCenter);
    auto* text = ScreenParts::label(AuditorContent::scanningText(), TextStyle::callout,
                                    Tint::secondary, std::nullopt, this);
    text->setObjectName("scanningText");
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// The view model is held by reference, so it must outlive this widget.
AuditorEmptyState::AuditorEmptyState(PluginAuditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    setObjectName("emptyState");
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(
        Symbols::label("waveform.badge.magnifyingglass", Theme::color(Tint::secondary), 36, this),
        0, Qt::AlignHCenter);
    // The headline stays blank until the first rebuild(), which the constructor does not call.
    headline_ = ScreenParts::label({}, TextStyle::headline, Tint::primary, std::nullopt, this);
    headline_->setObjectName("emptyHeadline");
    column->addWidget(headline_, 0, Qt::AlignHCenter);
    clearFilters_ = new QPushButton(AuditorContent::clearFiltersTitle(), this);
    clearFilters_->setObjectName("clearFilters");
    clearFilters_->setFont(TextStyles::font(TextStyle::caption));
    // The click changes the view model and does not refresh this widget; rebuild() has to follow
    // for the change to show here.
    connect(clearFilters_, &QPushButton::clicked, this, [this] { viewModel_.clearFilters(); });
    column->addWidget(clearFilters_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void AuditorEmptyState::rebuild() {
    // The headline depends on the plug-in count alone, the button on the search text and active
    // filter, so a change to any of them calls for another rebuild().
    headline_->setText(AuditorContent::emptyHeadline(viewModel_.plugins().size()));
    clearFilters_->setVisible(
        AuditorContent::showsClearFilters(viewModel_.searchText(), viewModel_.activeFilter()));
}

} // namespace bramlet
