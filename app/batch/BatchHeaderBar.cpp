/*
 * Runs the bar above the batch queue: it shows the model's state and turns clicks into calls on
 * the model. The constructor builds the widgets once; refresh copies the state into them, and
 * refreshExport does the same for the export button's enabled state. Because refresh can change
 * texts and visibility, it ends in fitTitles, which also runs on each resize and drops titles step
 * by step until the row fits. The narrowest width found there is what minimumSizeHint reports, so
 * the bar can shrink below its full layout.
 */
#include "app/batch/BatchHeaderBar.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/BatchHeaderBarPresenter.hpp"
#include "app/ui/CompactButton.hpp"
#include "app/ui/ElidedLabel.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace bramlet {

namespace {

constexpr int buttonSymbolSize = 14;
// The queue's summary shortens no further than this ("2 items queued" is narrower).
constexpr int summaryReadableWidth = 140;
// The ways the row's texts give way, in turn: the hint on two lines, then one button after the
// other without its title.
constexpr int collapsibleSteps = 4;

// Applies text, enabled state and symbol together. The text is set in full here, even on a button
// whose title had been dropped, so fitTitles has to run afterwards.
void showLook(QPushButton* button, const BatchHeaderBarPresenter::ButtonLook& look,
              const QColor& symbolColor) {
    button->setText(look.text);
    button->setEnabled(look.enabled);
    if (look.symbol) {
        Symbols::setSymbol(button, *look.symbol, symbolColor, buttonSymbolSize);
    } else {
        // Both the icon and the recorded symbol name are cleared, so nothing of an earlier look
        // remains on the button.
        button->setIcon({});
        button->setProperty(Symbols::property, QString());
    }
}

QToolButton* queueButton(const char* name, const char* symbol, const QString& tooltip,
                         QWidget* parent) {
    QToolButton* button =
        ScreenParts::symbolButton(name, symbol, Tint::secondary, buttonSymbolSize, parent);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

BatchHeaderBar::BatchHeaderBar(BatchInstallerViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("headerBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    // The bar's narrowest width is that of its texts given way, not of the layout as it stands.
    row->setSizeConstraint(QLayout::SetNoConstraint);

    addButton_ = new CompactButton(this);
    addButton_->setFont(TextStyles::font(TextStyle::callout));
    addButton_->setObjectName("addInputsButton");
    connect(addButton_, &QPushButton::clicked, this, [this] { model_.chooseInputs(); });
    row->addWidget(addButton_);

    summary_ = new ElidedLabel(Qt::ElideMiddle, this);
    summary_->setObjectName("inputSummary");
    summary_->setFont(TextStyles::font(TextStyle::callout));
    summary_->setReadableWidth(summaryReadableWidth);
    ScreenParts::setTint(summary_, Tint::secondary);
    row->addWidget(summary_);

    rescanButton_ = queueButton("rescanButton", "arrow.clockwise",
                                BatchHeaderBarPresenter::rescanTooltip(), this);
    connect(rescanButton_, &QToolButton::clicked, this, [this] { model_.rescan(); });
    row->addWidget(rescanButton_);
    clearButton_ = queueButton("clearQueueButton", "xmark.circle",
                               BatchHeaderBarPresenter::clearTooltip(), this);
    connect(clearButton_, &QToolButton::clicked, this, [this] { model_.clearInputs(); });
    row->addWidget(clearButton_);

    dropHint_ = ScreenParts::label(BatchHeaderBarPresenter::dropHint(), TextStyle::callout,
                                   Tint::secondary, std::nullopt, this);
    dropHint_->setWordWrap(true);
    dropHint_->setObjectName("dropHint");
    row->addWidget(dropHint_);

    // Takes up the spare width, which keeps the queue's controls on the left and the options and
    // actions on the right.
    row->addStretch(1);

    skipUpToDate_ = new QCheckBox(BatchHeaderBarPresenter::skipUpToDateTitle(), this);
    skipUpToDate_->setObjectName("skipUpToDateToggle");
    skipUpToDate_->setFont(TextStyles::font(TextStyle::caption));
    // Fires on changes made by code as well as by the user, which is why refresh blocks the
    // signals while it sets the box.
    connect(skipUpToDate_, &QCheckBox::toggled, this,
            [this](bool on) { model_.setSkipUpToDate(on); });
    row->addWidget(skipUpToDate_);

    skipFlagged_ = new QCheckBox(BatchHeaderBarPresenter::skipFlaggedTitle(), this);
    skipFlagged_->setObjectName("skipFlaggedToggle");
    skipFlagged_->setFont(TextStyles::font(TextStyle::caption));
    connect(skipFlagged_, &QCheckBox::toggled, this,
            [this](bool on) { model_.setSkipFlagged(on); });
    row->addWidget(skipFlagged_);

    logButton_ = new CompactButton(BatchHeaderBarPresenter::logTitle(), this);
    logButton_->setFont(TextStyles::font(TextStyle::callout));
    logButton_->setObjectName("logButton");
    Symbols::setSymbol(logButton_, "terminal", Theme::color(Tint::primary), buttonSymbolSize);
    connect(logButton_, &QPushButton::clicked, this, [this] { model_.toggleLogDrawer(); });
    row->addWidget(logButton_);

    exportButton_ = new CompactButton(BatchHeaderBarPresenter::exportTitle(), this);
    exportButton_->setFont(TextStyles::font(TextStyle::callout));
    exportButton_->setObjectName("exportReportButton");
    Symbols::setSymbol(exportButton_, "square.and.arrow.up", Theme::color(Tint::primary),
                       buttonSymbolSize);
    connect(exportButton_, &QPushButton::clicked, this, [this] { model_.exportReport(); });
    row->addWidget(exportButton_);

    actionButton_ = new CompactButton(this);
    actionButton_->setFont(TextStyles::font(TextStyle::callout));
    actionButton_->setObjectName("actionButton");
    connect(actionButton_, &QPushButton::clicked, this, [this] {
        using BatchHeaderBarPresenter::ActionKind;
        // One button serves several actions. refresh stores the current kind as a property, so a
        // click does what the button showed at that time and does not work the action out again.
        switch (actionButton_->property("action").value<int>()) {
        case static_cast<int>(ActionKind::stop):
            model_.requestStop();
            break;
        case static_cast<int>(ActionKind::rescan):
            model_.rescan();
            break;
        default:
            model_.requestInstallConfirmation();
        }
    });
    row->addWidget(actionButton_);

    // Gives the widgets their first state, including the action property that the click handler
    // reads. The titles are fitted again when the bar gets its real size through resizeEvent.
    refresh();
    refreshExport();
}

void BatchHeaderBar::refresh() {
    const bool hasInputs = !model_.selectedInputURLs().empty();
    const bool installing = model_.isInstalling();
    const auto add = BatchHeaderBarPresenter::addButton(hasInputs, installing);
    showLook(addButton_, add, Theme::color(Tint::primary));
    // Kept because the button's text may be emptied when space is short, and showTitle needs the
    // full title to bring it back.
    addTitle_ = add.text;

    // The summary with its two buttons and the drop hint exclude each other: a queue with inputs
    // shows the former, an empty one the latter.
    summary_->setVisible(hasInputs);
    rescanButton_->setVisible(hasInputs);
    clearButton_->setVisible(hasInputs);
    dropHint_->setVisible(!hasInputs);
    summary_->setOwnToolTip(
        BatchHeaderBarPresenter::queuedPathsTooltip(model_.selectedInputURLs()));
    summary_->setFullText(verbatim(model_.inputSummaryText()));
    const bool queueEnabled =
        BatchHeaderBarPresenter::queueButtonsEnabled(model_.isScanning(), installing);
    rescanButton_->setEnabled(queueEnabled);
    clearButton_->setEnabled(queueEnabled);

    // Without the blockers, setChecked would emit toggled and write the value back to the model in
    // the middle of a refresh. They last until the end of the function.
    const QSignalBlocker blockUpToDate(skipUpToDate_);
    skipUpToDate_->setChecked(model_.skipUpToDate());
    skipUpToDate_->setEnabled(!installing);
    const QSignalBlocker blockFlagged(skipFlagged_);
    skipFlagged_->setChecked(model_.skipFlagged());
    skipFlagged_->setEnabled(!installing);
    skipFlagged_->setVisible(BatchHeaderBarPresenter::showsSkipFlagged(model_.preview().get()));

    const auto action = BatchHeaderBarPresenter::actionButton({
        .isInstalling = installing,
        .stopRequested = model_.stopRequested(),
        .hasSummary = model_.postInstallSummary().has_value(),
        .installableCount = model_.installablePlans().size(),
        .canInstall = model_.canInstall(),
    });
    using BatchHeaderBarPresenter::ActionKind;
    // The install button is the prominent one; the stop button is destructive.
    const bool prominent = action.kind == ActionKind::install;
    ScreenParts::setButtonRole(actionButton_, prominent ? ScreenParts::ButtonRole::prominent
                                              : action.kind == ActionKind::stop
                                                  ? ScreenParts::ButtonRole::destructive
                                                  : ScreenParts::ButtonRole::plain);
    // The role is set before this, so the colour read from the palette for the symbol is the one
    // that holds under the new role.
    showLook(actionButton_, action.look, actionButton_->palette().color(QPalette::ButtonText));
    actionButton_->setProperty("action", static_cast<int>(action.kind));
    // Comes last, because the texts and visibility set above decide how much width the row needs.
    fitTitles();
}

// The width is that of the row with all steps taken, as measured by fitTitles, and the height is
// the layout's own minimum. Using the layout's width would keep the window from shrinking to where
// titles are dropped.
QSize BatchHeaderBar::minimumSizeHint() const {
    return {narrowestWidth_, layout()->minimumSize().height()};
}

void BatchHeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTitles();
}

// Finds the fewest steps at which the row fits. In a bar 700 wide where the row needs 760, then
// 730, then 690, it stops at step 2: the hint on two lines and the export button without its
// title. If steps 0 to 3 are all too wide, step 4 is taken without a further check.
void BatchHeaderBar::fitTitles() {
    // Changing texts can cause a resize, and resizeEvent calls back into this function; the flag
    // stops that inner call.
    if (fitting_) {
        return;
    }
    fitting_ = true;
    const auto wanted = [this] {
        // Drops the layout's cached size, so the hint is worked out from the titles just set.
        layout()->invalidate();
        return layout()->sizeHint().width();
    };
    // Measured first with everything given way, since the bar's minimum is needed even when no
    // step has to be taken.
    showTitles(collapsibleSteps);
    const int narrowest = wanted();
    int collapsed = 0;
    while (collapsed < collapsibleSteps) {
        showTitles(collapsed);
        if (wanted() <= width()) {
            break;
        }
        ++collapsed;
    }
    // Needed when the loop runs out: the last state tried was step 3, while the result is 4.
    showTitles(collapsed);
    fitting_ = false;
    // The parent layout is told only when the minimum has really changed, so an ordinary resize
    // does not set off another round of layout.
    if (narrowest != narrowestWidth_) {
        narrowestWidth_ = narrowest;
        updateGeometry();
    }
}

void BatchHeaderBar::showTitles(int collapsed) {
    // The hint's one line, or about half of it on each of two lines.
    const int hintLine = QFontMetrics(dropHint_->font()).horizontalAdvance(dropHint_->text()) + 2;
    // An advance of 238 makes hintLine 240, and the collapsed width is 120 + 30 = 150. The extra
    // eighth leaves room for a break between words that does not fall in the exact middle. With
    // inputs queued the hint is hidden, so this step saves nothing and the loop goes on to the
    // buttons.
    dropHint_->setMaximumWidth(collapsed >= 1 ? hintLine / 2 + hintLine / 8 : hintLine);
    // The steps add up: at step 3 the export and log buttons are both without titles, and the add
    // button keeps its own until step 4.
    showTitle(exportButton_, BatchHeaderBarPresenter::exportTitle(), collapsed < 2);
    showTitle(logButton_, BatchHeaderBarPresenter::logTitle(), collapsed < 3);
    showTitle(addButton_, addTitle_, collapsed < 4);
}

void BatchHeaderBar::showTitle(QPushButton* button, const QString& title, bool shown) {
    const QString text = shown ? title : QString();
    // Leaves the button alone when the text is already right. When the title is dropped it moves
    // to the tool tip, and it stays the accessible name either way, so a button with just a symbol
    // can still be identified.
    if (button->text() != text) {
        button->setText(text);
        button->setToolTip(shown ? QString() : title);
        button->setAccessibleName(title);
    }
}

// refresh does not set this state, so this has to be called as well when the log lines or the
// preview change. It leaves the widths alone, so no fitting follows.
void BatchHeaderBar::refreshExport() {
    exportButton_->setEnabled(BatchHeaderBarPresenter::exportReportEnabled(
        model_.liveLogLines().empty(), model_.preview() != nullptr));
}

} // namespace bramlet
