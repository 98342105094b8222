/*
 * Fills the empty-state panel with a headline and a button that clears the filters. The
 * constructor creates both without deciding what they show; refresh() takes that from the view
 * model, so it has to run before the panel is shown and again after the plug-ins, search or filter
 * change.
 */
#include "app/auditor/AuditorEmptyState.hpp"

#include "app/models/auditor/AuditorEmptyStatePresenter.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/TextStyle.hpp"

#include <QLabel>
#include <QPushButton>

namespace bramlet {

AuditorEmptyState::AuditorEmptyState(PluginAuditorViewModel& viewModel, QWidget* parent)
    : EmptyStatePanel({.symbol = "waveform.badge.magnifyingglass", .symbolSize = 36, .spacing = 10},
                      parent),
      viewModel_(viewModel) {
    setObjectName("emptyState");
    headline_ = ScreenParts::label({}, TextStyle::headline, Tint::primary, std::nullopt, this);
    headline_->setObjectName("emptyHeadline");
    addItem(headline_);
    clearFilters_ = new QPushButton(AuditorEmptyStatePresenter::clearFiltersTitle(), this);
    clearFilters_->setObjectName("clearFilters");
    clearFilters_->setFont(TextStyles::font(TextStyle::caption));
    connect(clearFilters_, &QPushButton::clicked, this, [this] { viewModel_.clearFilters(); });
    addItem(clearFilters_);
}

void AuditorEmptyState::refresh() {
    // Counts the view model's whole plug-in list, not the visible one, which is what lets the
    // headline tell an empty inventory from a filter without matches.
    headline_->setText(AuditorEmptyStatePresenter::headline(viewModel_.plugins().size()));
    clearFilters_->setVisible(AuditorEmptyStatePresenter::showsClearFilters(
        viewModel_.searchText(), viewModel_.activeFilter()));
}

} // namespace bramlet
