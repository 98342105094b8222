/*
 * Stacks the preview's blocks in one column and feeds them from the view model, which is held by
 * reference and must outlive the panel. The blocks are created once, in the constructor, and from
 * then on only filled, shown or hidden. Content and visibility travel separately: refreshBlocks
 * decides what shows, while the other refresh methods fill single parts. A change that affects
 * both, such as the start or end of a run, therefore needs refreshBlocks besides the matching
 * content method.
 */
#include "app/batch/PreviewPanel.hpp"

#include "app/batch/FindingsSection.hpp"
#include "app/batch/FlaggedSection.hpp"
#include "app/batch/InstallProgressBlock.hpp"
#include "app/batch/InstallQueue.hpp"
#include "app/batch/NoticeRow.hpp"
#include "app/batch/RunSummaryPanel.hpp"
#include "app/batch/SummaryTiles.hpp"
#include "app/batch/UninstallerSection.hpp"
#include "app/models/batch/PreviewPanelPresenter.hpp"
#include "app/models/batch/SummaryTilesPresenter.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace bramlet {

namespace {

using Block = PreviewPanelPresenter::Block;

// Gathers the model's state for the install queue. The last two fields are pointers to the model's
// own containers, not copies, so they must not be used after the model is gone.
InstallQueuePresenter::QueueInputs queueInputs(const BatchInstallerViewModel& model) {
    return {.skipUpToDate = model.skipUpToDate(),
            .isInstalling = model.isInstalling(),
            .hasSummary = model.postInstallSummary().has_value(),
            .planStates = &model.planStates(),
            .enabledFormats = &model.enabledFormats()};
}

} // namespace

PreviewPanel::PreviewPanel(BatchInstallerViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("previewPanel");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    tiles_ = new SummaryTiles(this);
    progress_ = new InstallProgressBlock(this);
    runSummary_ = new RunSummaryPanel(this);
    flaggedNotice_ = new NoticeRow(PreviewPanelPresenter::flaggedNotice(), this);
    flaggedNotice_->setObjectName("flaggedNotice");
    // Built from an empty argument, as no preview exists yet; refreshPreview puts in the text for
    // the real one.
    lowDisk_ = new NoticeRow(PreviewPanelPresenter::lowDiskWarning({}), this);
    lowDisk_->setObjectName("lowDiskWarning");
    queue_ = new InstallQueue(this);
    flagged_ = new FlaggedSection(this);
    uninstallers_ = new UninstallerSection(model_, this);
    findings_ = new FindingsSection(this);
    notHandled_ = ScreenParts::label({}, TextStyle::caption, Tint::secondary, std::nullopt, this);
    notHandled_->setObjectName("notHandled");
    notHandled_->setWordWrap(true);
    // The order of this list is the order on screen from top to bottom.
    for (QWidget* block :
         std::initializer_list<QWidget*>{tiles_, progress_, runSummary_, flaggedNotice_, lowDisk_,
                                         queue_, flagged_, uninstallers_, findings_, notHandled_}) {
        stack->addWidget(block);
    }
    // The stretch takes up the spare height, so the blocks stay together at the top when several
    // are hidden.
    stack->addStretch(1);
}

void PreviewPanel::refreshPreview() {
    const auto& preview = model_.preview();
    if (!preview) {
        // Without a preview only the queue is emptied; the other parts keep their last content.
        queue_->setPlans({}, queueInputs(model_));
        return;
    }
    queue_->setPlans(preview->plans, queueInputs(model_));
    flagged_->refresh(*preview);
    uninstallers_->refresh(*preview);
    findings_->refresh(*preview);
    notHandled_->setText(PreviewPanelPresenter::notHandledText(preview->unhandledItems));
    lowDisk_->present(PreviewPanelPresenter::lowDiskWarning(*preview));
}

// Does nothing without a preview, so the visibility and numbers set last stay in place.
void PreviewPanel::refreshBlocks() {
    const auto& preview = model_.preview();
    if (!preview) {
        return;
    }
    const auto shown = PreviewPanelPresenter::blocks(
        *preview, {.isInstalling = model_.isInstalling(),
                   .hasSummary = model_.postInstallSummary().has_value(),
                   .hasUnresolvedFlags = model_.hasUnresolvedFlags(),
                   .hasAllowedNames = !model_.allowedNames().empty()});
    // A block shows exactly when the presenter's list contains it, so the conditions live in the
    // presenter and each block is switched both on and off here.
    const auto shows = [&](Block block) {
        return std::find(shown.begin(), shown.end(), block) != shown.end();
    };
    tiles_->setVisible(shows(Block::summaryTiles));
    progress_->setVisible(shows(Block::installProgress));
    runSummary_->setVisible(shows(Block::runSummary));
    flaggedNotice_->setVisible(shows(Block::flaggedNotice));
    lowDisk_->setVisible(shows(Block::lowDiskWarning));
    queue_->setVisible(shows(Block::installQueue));
    flagged_->setVisible(shows(Block::flaggedSection));
    uninstallers_->setVisible(shows(Block::uninstallerSection));
    findings_->setVisible(shows(Block::findingsSection));
    notHandled_->setVisible(shows(Block::notHandled));

    // Fetched once for the tiles and the headline, so their counts agree: with 3 installable plans
    // out of 5, the ready count is 3 and the headline gets 3 and 5.
    const auto installable = model_.installablePlans();
    tiles_->present(SummaryTilesPresenter::statTiles(
        *preview, {.installableCount = installable.size(),
                   .verifyCount = PreviewPanelPresenter::verifyCount(installable),
                   .skipSummary = SummaryTilesPresenter::skipSummaryText(
                       model_.upToDateSkipCount(), model_.uncheckedFormatSkipCount(),
                       preview->plans.size())}));
    queue_->setHeadline(installable.size(), preview->plans.size());
}

// Updates the queue through refresh, not setPlans, so it expects the plans that refreshPreview
// handed over before.
void PreviewPanel::refreshRows() {
    if (const auto& preview = model_.preview()) {
        queue_->refresh(preview->plans, queueInputs(model_));
    }
}

// Outside a run the block keeps its last numbers; hiding it is left to refreshBlocks.
void PreviewPanel::refreshProgress() {
    if (model_.isInstalling()) {
        progress_->present(model_.currentInstallIndex(), model_.totalInstallCount(),
                           model_.heartbeatNote());
    }
}

// Without a summary the panel keeps the rows of the previous one, and again refreshBlocks does the
// hiding.
void PreviewPanel::refreshRunSummary() {
    if (const auto& summary = model_.postInstallSummary()) {
        runSummary_->present(*summary);
    }
}

void PreviewPanel::refreshUninstallers() {
    if (const auto& preview = model_.preview()) {
        uninstallers_->refresh(*preview);
    }
}

} // namespace bramlet
