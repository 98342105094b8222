/*
 * Lays the batch screen out as one column and ties each part to the view model properties that
 * call for its refresh. A change reaches a part through the coalescer, whose callbacks read the
 * model again instead of receiving the new value. Parts missing at the start are built by the
 * function that first shows them, which also registers their watches, so those callbacks can use
 * the member pointers without a null check. Drag events take a second path: they set the one flag
 * kept here, and the highlight follows from that flag together with the model's installing state.
 */
#include "app/batch/BatchInstallerView.hpp"

#include "app/batch/BatchHeaderBar.hpp"
#include "app/batch/ConfirmationSheet.hpp"
#include "app/batch/DropHighlight.hpp"
#include "app/batch/EmptyState.hpp"
#include "app/batch/FormatsBar.hpp"
#include "app/batch/LogDrawer.hpp"
#include "app/batch/PreviewPanel.hpp"
#include "app/batch/ScanningState.hpp"
#include "app/models/batch/DropHighlightPresenter.hpp"
#include "app/ui/RebuildCoalescer.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace bramlet {

namespace {

// The main area is painted at a tenth of its strength while the highlight is up.
constexpr double underDropHighlightOpacity = 0.1;

// Missing mime data and data without URLs both give an empty list, so the drag handlers can pass
// the result on without checks of their own.
std::vector<QUrl> offeredUrls(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    // The named copy matters: urls() returns by value, so calling it once for begin and once for
    // end would mix iterators of two different lists.
    const QList<QUrl> urls = data->urls();
    return {urls.begin(), urls.end()};
}

} // namespace

BatchInstallerView::BatchInstallerView(BatchInstallerViewModel& model, AppServices services,
                                       QWidget* parent)
    : QWidget(parent), model_(model), services_(services) {
    setObjectName("batchInstallerView");
    setAcceptDrops(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    header_ = new BatchHeaderBar(model_, this);
    stack->addWidget(header_);
    stack->addWidget(ScreenParts::horizontalDivider(this));
    formats_ = new FormatsBar(model_, this);
    stack->addWidget(formats_);
    stack->addWidget(ScreenParts::horizontalDivider(this));

    main_ = new QStackedWidget(this);
    main_->setObjectName("mainArea");
    empty_ = new EmptyState(model_, main_);
    main_->addWidget(empty_);
    // The stretch of 1 gives the spare height to the main area, and the log drawer, appended
    // later, lands below it.
    stack->addWidget(main_, 1);

    // Each part reads the properties it is watched for; a runner event or a log line rebuilds
    // only what reads it. The parts that the start does not show (the scan's and the preview's
    // main areas, the log drawer, the drop highlight and the sheet) are made when they are first
    // shown and watched from then on: each costs the start its text styles' fonts.
    rebuilds_ = new RebuildCoalescer(model_, this);
    rebuilds_->watch({model_.selectedInputURLs, model_.preview, model_.isScanning,
                      model_.isInstalling, model_.stopRequested, model_.skipUpToDate,
                      model_.skipFlagged, model_.enabledFormats, model_.postInstallSummary},
                     [this] { header_->refresh(); });
    // Log lines are watched apart from the rest of the header, so a burst of them refreshes the
    // export button and not the whole bar.
    rebuilds_->watch({model_.liveLogLines, model_.preview}, [this] { header_->refreshExport(); });
    rebuilds_->watch({model_.enabledFormats, model_.isInstalling}, [this] { formats_->refresh(); });
    // These are the two properties that refreshMainArea reads to pick a page.
    rebuilds_->watch({model_.isScanning, model_.preview}, [this] { refreshMainArea(); });
    rebuilds_->watch({model_.scanError}, [this] { empty_->refresh(); });
    rebuilds_->watch({model_.showLogDrawer}, [this] { refreshLogDrawer(); });
    rebuilds_->watch({model_.isInstalling, model_.selectedInputURLs},
                     [this] { refreshDropHighlight(); });
    rebuilds_->watch({model_.showInstallConfirmation}, [this] { refreshSheet(); });

    // From here on the state the model already has is applied: it may hold a preview, a running
    // scan or an open log before this screen exists.
    refreshMainArea();
    if (model_.showLogDrawer()) {
        // No setVisible call is needed here, because children made before their parent is shown
        // appear along with it.
        makeLogDrawer();
    }
    refreshDropHighlight();
}

void BatchInstallerView::flushRebuilds() {
    rebuilds_->flush();
}

ScanningState* BatchInstallerView::scanningState() {
    // The null check also guards the watch below, which would otherwise be registered again on
    // each call.
    if (scanning_ == nullptr) {
        scanning_ = new ScanningState(model_, main_);
        main_->addWidget(scanning_);
        rebuilds_->watch({model_.liveLogLines, model_.isScanning}, [this] {
            // The watch outlives the scan, so log lines that arrive while no scan is running are
            // dropped here and cost the hidden page nothing.
            if (model_.isScanning()) {
                scanning_->refresh();
            }
        });
    }
    return scanning_;
}

QScrollArea* BatchInstallerView::previewScroll() {
    // previewScroll_ and preview_ are set together, so this one check covers both.
    if (previewScroll_ != nullptr) {
        return previewScroll_;
    }
    previewScroll_ = new QScrollArea(main_);
    previewScroll_->setObjectName("previewScroll");
    // The scroll area sizes the panel to its own width, which goes with the horizontal bar being
    // off: content has to fit the width and scrolls only downwards.
    previewScroll_->setWidgetResizable(true);
    previewScroll_->setFrameShape(QFrame::NoFrame);
    previewScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview_ = new PreviewPanel(model_, previewScroll_);
    previewScroll_->setWidget(preview_);
    main_->addWidget(previewScroll_);
    // The new panel is filled at once, since the preview that brought it up was set before the
    // watches below existed.
    preview_->refreshPreview();
    preview_->refreshBlocks();
    preview_->refreshRows();
    preview_->refreshProgress();
    preview_->refreshRunSummary();

    // A property may stand in several lists: a new preview queues the preview, block and row
    // refreshes, while a step of currentInstallIndex reaches the progress alone.
    rebuilds_->watch({model_.preview}, [this] { preview_->refreshPreview(); });
    rebuilds_->watch({model_.preview, model_.isInstalling, model_.postInstallSummary,
                      model_.skipUpToDate, model_.skipFlagged, model_.enabledFormats,
                      model_.allowedNames},
                     [this] { preview_->refreshBlocks(); });
    rebuilds_->watch({model_.preview, model_.planStates, model_.skipUpToDate, model_.enabledFormats,
                      model_.isInstalling, model_.postInstallSummary},
                     [this] { preview_->refreshRows(); });
    rebuilds_->watch({model_.isInstalling, model_.currentInstallIndex, model_.totalInstallCount,
                      model_.heartbeatNote},
                     [this] { preview_->refreshProgress(); });
    rebuilds_->watch({model_.postInstallSummary}, [this] { preview_->refreshRunSummary(); });
    rebuilds_->watch({model_.allowedNames, model_.isInstalling},
                     [this] { preview_->refreshUninstallers(); });
    return previewScroll_;
}

// Scanning wins over a preview: if an earlier preview is still set while a scan runs, the scanning
// page shows, and the preview page returns once isScanning is false. With neither, the empty page
// shows.
void BatchInstallerView::refreshMainArea() {
    if (model_.isScanning()) {
        ScanningState* scanning = scanningState();
        scanning->refresh();
        main_->setCurrentWidget(scanning);
    } else if (!model_.preview()) {
        main_->setCurrentWidget(empty_);
    } else {
        main_->setCurrentWidget(previewScroll());
    }
}

void BatchInstallerView::refreshLogDrawer() {
    const bool shown = model_.showLogDrawer();
    // A drawer not yet made counts as hidden, so a request to hide it ends here and builds
    // nothing. An open drawer asked to show also ends here, which keeps its scroll position.
    if (shown == (log_ != nullptr && log_->isVisible())) {
        return;
    }
    if (log_ == nullptr) {
        makeLogDrawer();
    }
    logDivider_->setVisible(shown);
    log_->setVisible(shown);
    if (shown) {
        log_->scrollToTop();
    }
}

// Must run only once, or the column would get a second divider, drawer and watch. The constructor
// calls it while nothing is made yet, and refreshLogDrawer checks log_ first.
void BatchInstallerView::makeLogDrawer() {
    logDivider_ = ScreenParts::horizontalDivider(this);
    layout()->addWidget(logDivider_);
    log_ = new LogDrawer(model_, services_.clipboard, this);
    layout()->addWidget(log_);
    rebuilds_->watch({model_.liveLogLines}, [this] { log_->refreshLines(); });
}

void BatchInstallerView::refreshSheet() {
    if (model_.showInstallConfirmation()) {
        if (sheet_ == nullptr) {
            sheet_ = new ConfirmationSheet(model_, this);
            rebuilds_->watch({model_.preview, model_.enabledFormats, model_.skipUpToDate},
                             [this] { sheet_->refreshTitle(); });
        }
        // The sheet is kept between openings, so its count may be out of date by the time it is
        // shown again.
        sheet_->refreshTitle();
        if (!sheet_->isVisible()) {
            // open() returns at once instead of running its own event loop, so the title watch
            // goes on working while the sheet is up.
            sheet_->open();
        }
    } else if (sheet_ != nullptr && sheet_->isVisible()) {
        // hide() emits neither accepted nor rejected, so closing the sheet because the model
        // dropped its flag does not call back into the model.
        sheet_->hide();
    }
}

void BatchInstallerView::setDropTargeted(bool targeted) {
    // Rejected drag moves call this with false again and again; only a real change goes further.
    if (targeted == isDropTargeted_) {
        return;
    }
    isDropTargeted_ = targeted;
    refreshDropHighlight();
}

void BatchInstallerView::refreshDropHighlight() {
    const bool shown =
        DropHighlightPresenter::showsDropHighlight(isDropTargeted_, model_.isInstalling());
    if (shown && dropHighlight_ == nullptr) {
        dropHighlight_ = new DropHighlight(this);
    }
    if (dropHighlight_ != nullptr) {
        // Text and geometry are kept current even while the highlight is hidden, once it exists.
        dropHighlight_->setText(
            DropHighlightPresenter::dropHighlightText(!model_.selectedInputURLs().empty()));
        // The highlight lies over the column and is not in its layout, so its size is set by hand,
        // here and in resizeEvent.
        dropHighlight_->setGeometry(rect());
        dropHighlight_->setVisible(shown);
        if (shown) {
            // Siblings made after the highlight, such as the log drawer, would otherwise be
            // painted over it.
            dropHighlight_->raise();
        }
    }
    // The main area steps back behind the highlight, so the texts under its capsule do not peek
    // out at its sides.
    if (shown && main_->graphicsEffect() == nullptr) {
        // Removing an effect deletes it, so each hover builds a new one. The null test keeps
        // repeated refreshes during a hover from replacing it.
        auto* veil = new QGraphicsOpacityEffect(main_);
        veil->setOpacity(underDropHighlightOpacity);
        main_->setGraphicsEffect(veil);
    } else if (!shown && main_->graphicsEffect() != nullptr) {
        main_->setGraphicsEffect(nullptr); // deletes the effect
    }
}

void BatchInstallerView::dragEnterEvent(QDragEnterEvent* event) {
    if (!DropHighlightPresenter::acceptsDrop(model_.isInstalling(),
                                             offeredUrls(event->mimeData()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void BatchInstallerView::dragMoveEvent(QDragMoveEvent* event) {
    // Asked again on each move, because an install can start while the drag is still hovering.
    if (!DropHighlightPresenter::acceptsDrop(model_.isInstalling(),
                                             offeredUrls(event->mimeData()))) {
        event->ignore();
        setDropTargeted(false);
        return;
    }
    event->acceptProposedAction();
}

void BatchInstallerView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void BatchInstallerView::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight has to come down here, before the
    // check that may refuse the drop.
    setDropTargeted(false);
    const auto offered = offeredUrls(event->mimeData());
    if (!DropHighlightPresenter::acceptsDrop(model_.isInstalling(), offered)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    model_.addInputs(DropHighlightPresenter::droppableFileURLs(offered), false);
}

void BatchInstallerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (dropHighlight_ != nullptr) {
        dropHighlight_->setGeometry(rect());
    }
}

} // namespace bramlet
