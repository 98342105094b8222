#include "app/auditor/PluginAuditorView.hpp"

#include "app/auditor/AuditorDetailPanel.hpp"
#include "app/auditor/AuditorEmptyState.hpp"
#include "app/auditor/AuditorHeaderBar.hpp"
#include "app/auditor/FilterChipRow.hpp"
#include "app/auditor/PluginTable.hpp"
#include "app/auditor/StatusBanner.hpp"
#include "app/auditor/UninstallSheet.hpp"
#include "app/models/auditor/AuditorContentPresenter.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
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
    chips_ = new FilterChipRow(viewModel_, this);
    column->addWidget(chips_);
    column->addWidget(ScreenParts::horizontalDivider(this));
    banner_ = new StatusBanner(viewModel_, this);
    column->addWidget(banner_);
    bannerDivider_ = ScreenParts::horizontalDivider(this);
    column->addWidget(bannerDivider_);

    centre_ = new QStackedWidget(this);
    scanning_ = new ScanningPlaceholder({.headline = AuditorContent::scanningText()}, centre_);
    scanning_->setObjectName("scanningPlaceholder");
    empty_ = new AuditorEmptyState(viewModel_, centre_);
    table_ = new PluginTable(viewModel_, centre_);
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
                     [this] { rebuildList(); });
    rebuilds_->watch({viewModel_.selectedPluginID}, [this] { table_->showSelection(); });
    rebuilds_->watch({viewModel_.plugins, viewModel_.searchText, viewModel_.activeFilter,
                      viewModel_.sortOrder, viewModel_.isScanning, viewModel_.isVerifyingSignatures,
                      viewModel_.verifiedSignatureCount},
                     [this] { header_->rebuild(table_->rows().shownCount()); });
    rebuilds_->watch({viewModel_.plugins, viewModel_.activeFilter}, [this] { chips_->rebuild(); });
    rebuilds_->watch({viewModel_.statusBannerMessage, viewModel_.statusBannerIsError}, [this] {
        const bool shown = viewModel_.statusBannerMessage().has_value();
        banner_->setVisible(shown);
        bannerDivider_->setVisible(shown);
        banner_->rebuild();
    });
    rebuilds_->watch({viewModel_.selectedPluginID, viewModel_.plugins, viewModel_.isUninstalling},
                     [this] {
                         detail_->rebuild();
                         detailDivider_->setVisible(detail_->isVisibleTo(this));
                     });
    rebuilds_->watch({viewModel_.pendingUninstall}, [this] { rebuildSheet(); });

    // Everything once, from the state as it is now.
    rebuildList();
    table_->showSelection();
    header_->rebuild(table_->rows().shownCount());
    chips_->rebuild();
    banner_->setVisible(viewModel_.statusBannerMessage().has_value());
    bannerDivider_->setVisible(banner_->isVisibleTo(this));
    banner_->rebuild();
    detail_->rebuild();
    detailDivider_->setVisible(detail_->isVisibleTo(this));
}

void PluginAuditorView::flushRebuilds() {
    rebuilds_->flush();
}

void PluginAuditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewModel_.screenDidAppear();
    rebuildSheet();
}

void PluginAuditorView::rebuildList() {
    table_->reloadRows();
    empty_->refresh();
    switch (AuditorContent::centre(viewModel_.isScanning(), viewModel_.plugins().size(),
                                   table_->rows().shownCount())) {
    case AuditorContent::Centre::scanning:
        centre_->setCurrentWidget(scanning_);
        break;
    case AuditorContent::Centre::empty:
        centre_->setCurrentWidget(empty_);
        break;
    case AuditorContent::Centre::table:
        centre_->setCurrentWidget(table_);
        break;
    }
}

void PluginAuditorView::rebuildSheet() {
    const auto& pending = viewModel_.pendingUninstall();
    if (sheet_ && (!pending || sheet_->pending().id != pending->id)) {
        UninstallSheet* closing = sheet_;
        sheet_ = nullptr;
        closing->hide();
        closing->deleteLater();
    }
    if (pending && !sheet_ && isVisible()) {
        sheet_ = new UninstallSheet(viewModel_, *pending, this);
        sheet_->open();
    }
}

} // namespace bramlet
