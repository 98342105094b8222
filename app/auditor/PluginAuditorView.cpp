/*
 * Lays out the auditor screen from top to bottom and keeps it in step with the view model. The
 * constructor creates the parts, registers with the RebuildCoalescer which properties lead to
 * which refresh, and then runs the refreshes once by hand for the state at hand. The table takes
 * its rows first, because the header's count and the choice of the centre page are read from them.
 * The uninstall sheet is handled apart: it follows pendingUninstall and is opened only while the
 * screen is visible.
 */
#include "app/auditor/PluginAuditorView.hpp"

#include "app/auditor/AuditorDetailPanel.hpp"
#include "app/auditor/AuditorEmptyState.hpp"
#include "app/auditor/AuditorFilterChipRow.hpp"
#include "app/auditor/AuditorHeaderBar.hpp"
#include "app/auditor/AuditorStatusBanner.hpp"
#include "app/auditor/AuditorTable.hpp"
#include "app/auditor/AuditorUninstallSheet.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/models/auditor/PluginAuditorViewPresenter.hpp"
#include "app/ui/RebuildCoalescer.hpp"
#include "app/ui/ScanningPlaceholder.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace bramlet {

PluginAuditorView::PluginAuditorView(PluginAuditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), rebuilds_(new RebuildCoalescer(viewModel, this)) {
    setObjectName("pluginAuditorView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new AuditorHeaderBar(viewModel_, this);
    column->addWidget(header_);
    column->addWidget(ScreenParts::horizontalDivider(this));
    chips_ = new AuditorFilterChipRow(viewModel_, this);
    column->addWidget(chips_);
    column->addWidget(ScreenParts::horizontalDivider(this));
    banner_ = new AuditorStatusBanner(viewModel_, this);
    column->addWidget(banner_);
    bannerDivider_ = ScreenParts::horizontalDivider(this);
    column->addWidget(bannerDivider_);

    // The three pages share one place in the column, and refreshList picks the one in front. It
    // takes the stretch, so spare height goes to the list and not to the bars.
    centre_ = new QStackedWidget(this);
    scanning_ =
        new ScanningPlaceholder({.headline = PluginAuditorViewPresenter::scanningText()}, centre_);
    scanning_->setObjectName("scanningPlaceholder");
    empty_ = new AuditorEmptyState(viewModel_, centre_);
    table_ = new AuditorTable(viewModel_, centre_);
    centre_->addWidget(scanning_);
    centre_->addWidget(empty_);
    centre_->addWidget(table_);
    column->addWidget(centre_, 1);
    detailDivider_ = ScreenParts::horizontalDivider(this);
    column->addWidget(detailDivider_);
    detail_ = new AuditorDetailPanel(viewModel_, this);
    column->addWidget(detail_);

    // In this order: the list first, so the header and chips read the rows it has just taken.
    rebuilds_->watch({viewModel_.plugins, viewModel_.isScanning, viewModel_.searchText,
                      viewModel_.activeFilter, viewModel_.sortOrder},
                     [this] { refreshList(); });
    // A change of selection alone does not reload the rows; it only moves the highlight in the
    // table.
    rebuilds_->watch({viewModel_.selectedPluginID}, [this] { table_->showSelection(); });
    rebuilds_->watch({viewModel_.plugins, viewModel_.searchText, viewModel_.activeFilter,
                      viewModel_.sortOrder, viewModel_.isScanning, viewModel_.isVerifyingSignatures,
                      viewModel_.verifiedSignatureCount},
                     [this] { header_->refresh(table_->rows().shownCount()); });
    rebuilds_->watch({viewModel_.plugins, viewModel_.activeFilter}, [this] { chips_->refresh(); });
    rebuilds_->watch({viewModel_.statusBannerMessage, viewModel_.statusBannerIsError}, [this] {
        // The divider is a separate widget in the column, so it has to be hidden with the banner,
        // or a stray line would remain.
        const bool shown = viewModel_.statusBannerMessage().has_value();
        banner_->setVisible(shown);
        bannerDivider_->setVisible(shown);
        banner_->refresh();
    });
    rebuilds_->watch({viewModel_.selectedPluginID, viewModel_.plugins, viewModel_.isUninstalling},
                     [this] {
                         detail_->refresh();
                         // Read after the panel's refresh, so the divider follows the panel's new
                         // state. isVisibleTo(this) tells whether the panel would show with the
                         // screen, and is right even while the screen itself is hidden.
                         detailDivider_->setVisible(detail_->isVisibleTo(this));
                     });
    rebuilds_->watch({viewModel_.pendingUninstall}, [this] { refreshSheet(); });

    // Everything once, from the state as it is now.
    refreshList();
    // The rows must be loaded by now, since a selection can only be shown on a row that exists.
    table_->showSelection();
    header_->refresh(table_->rows().shownCount());
    chips_->refresh();
    banner_->setVisible(viewModel_.statusBannerMessage().has_value());
    // The screen is not yet shown here, so isVisible() would be false for the banner whatever was
    // set; isVisibleTo gives the value set in the line above.
    bannerDivider_->setVisible(banner_->isVisibleTo(this));
    banner_->refresh();
    detail_->refresh();
    detailDivider_->setVisible(detail_->isVisibleTo(this));
}

void PluginAuditorView::flushRebuilds() {
    rebuilds_->flush();
}

// Runs at each show, not just the first. An uninstall that became pending while the screen was
// hidden was passed over by refreshSheet, so it is called again here to open the sheet.
void PluginAuditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewModel_.screenDidAppear();
    refreshSheet();
}

// Reloads the table before choosing the page, so that the shown count passed to the presenter
// belongs to the current search and filter. The table and the empty state are brought up to date
// even when another page is in front.
void PluginAuditorView::refreshList() {
    table_->reloadRows();
    empty_->refresh();
    switch (PluginAuditorViewPresenter::centre(viewModel_.isScanning(), viewModel_.plugins().size(),
                                               table_->rows().shownCount())) {
    case PluginAuditorViewPresenter::Centre::scanning:
        centre_->setCurrentWidget(scanning_);
        break;
    case PluginAuditorViewPresenter::Centre::empty:
        centre_->setCurrentWidget(empty_);
        break;
    case PluginAuditorViewPresenter::Centre::table:
        centre_->setCurrentWidget(table_);
        break;
    }
}

// Brings the open sheet in line with the pending uninstall, and does nothing when they already
// match. If the sheet is for A and B is now pending, A is closed and B opened in the same call; if
// nothing is pending, A is just closed.
void PluginAuditorView::refreshSheet() {
    const auto& pending = viewModel_.pendingUninstall();
    if (sheet_ && (!pending || sheet_->pending().id != pending->id)) {
        AuditorUninstallSheet* closing = sheet_;
        sheet_ = nullptr;
        // Hiding a QDialog emits neither accepted nor rejected, so a replaced sheet does not
        // answer for the uninstall. Deletion waits for the event loop, in case one of the sheet's
        // own handlers is still running.
        closing->hide();
        closing->deleteLater();
    }
    if (pending && !sheet_ && isVisible()) {
        // The sheet gets a copy of the pending uninstall, so it does not depend on the view
        // model's value staying in place. open() returns at once, and the answer comes through the
        // sheet's signals.
        sheet_ = new AuditorUninstallSheet(viewModel_, *pending, this);
        sheet_->open();
    }
}

} // namespace bramlet
