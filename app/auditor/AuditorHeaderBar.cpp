/*
 * Builds the bar of search, sort, verify, export and rescan controls once, and keeps the ones that
 * change as members. User actions go straight to the view model and do not alter the controls
 * directly; refresh() reads the view model and updates texts, icons and enabled states. It has to
 * run once before the bar is shown, since several controls get their text only there. The handlers
 * refer to the view model, which must outlive the bar.
 */
#include "app/auditor/AuditorHeaderBar.hpp"

#include "app/models/auditor/AuditorHeaderBarPresenter.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace bramlet {

namespace PluginAuditor = vessik::PluginAuditor;

namespace {

// The search group's rounded field: the control background outlined by the primary colour at
// 10 %, the line drawn inside the shape.
class SearchFieldFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1 pixel line is centred on its path, so the inset of half a pixel keeps it within the
        // widget and on whole pixels.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(shape, 6, 6);
        painter.fillPath(outline, palette().color(QPalette::Base));
        painter.strokePath(outline, QPen(Theme::color(Tint::primary, 0.10), 1));
    }
};

} // namespace

AuditorHeaderBar::AuditorHeaderBar(PluginAuditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    setObjectName("headerBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);

    auto* field = new SearchFieldFrame(this);
    field->setObjectName("searchField");
    field->setMaximumWidth(320);
    // The field gives way first, so the header's other controls keep their full titles in the
    // narrowest window.
    field->setMinimumWidth(140);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 5, 8, 5);
    fieldRow->setSpacing(6);
    fieldRow->addWidget(
        Symbols::label("magnifyingglass", Theme::color(Tint::secondary), 13, field));
    search_ = new QLineEdit(field);
    search_->setObjectName("searchText");
    // Without its own frame and background the line edit lets the rounded field painted by its
    // parent show through.
    search_->setFrame(false);
    search_->setPlaceholderText(AuditorHeaderBarPresenter::searchPrompt());
    search_->setStyleSheet("background: transparent;");
    fieldRow->addWidget(search_, 1);
    clearSearch_ =
        ScreenParts::symbolButton("clearSearch", "xmark.circle.fill", Tint::secondary, 13, field);
    // The field keeps its height whether or not the clear button shows.
    clearSearch_->setFixedSize(16, 16);
    search_->setMinimumHeight(18);
    fieldRow->addWidget(clearSearch_);
    row->addWidget(field, 1);
    // textEdited is emitted for the user's typing but not for setText(), so the text that
    // refresh() writes does not come back as a new search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { viewModel_.setSearchText(text.toStdString()); });
    // Clears only the view model's search text; the line edit is emptied when refresh() sees the
    // difference.
    connect(clearSearch_, &QToolButton::clicked, this, [this] { viewModel_.setSearchText({}); });

    row->addStretch(0);
    count_ = ScreenParts::label({}, TextStyle::caption, Tint::secondary, std::nullopt, this);
    count_->setObjectName("shownCount");
    row->addWidget(count_);

    auto* sortGroup = new QHBoxLayout;
    sortGroup->setSpacing(4);
    sortMenu_ =
        ScreenParts::symbolButton("sortMenu", "arrow.up.arrow.down", Tint::primary, 14, this);
    sortMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Opens the menu on a plain press, as the button has no action of its own.
    sortMenu_->setPopupMode(QToolButton::InstantPopup);
    sortItems_ = new QMenu(sortMenu_);
    for (AuditSortOption option : allSortOptions) {
        QAction* item = sortItems_->addAction(AuditorHeaderBarPresenter::sortItemTitle(option));
        // The option travels as an int in the item's data, from which refresh() reads it back to
        // find the item of the current sort.
        item->setData(static_cast<int>(option));
        connect(item, &QAction::triggered, this,
                [this, option] { viewModel_.chooseSortOption(option); });
    }
    sortMenu_->setMenu(sortItems_);
    sortGroup->addWidget(sortMenu_);
    direction_ = ScreenParts::symbolButton("sortDirection", "arrow.up", Tint::primary, 14, this);
    connect(direction_, &QToolButton::clicked, this, [this] { viewModel_.toggleSortDirection(); });
    sortGroup->addWidget(direction_);
    row->addLayout(sortGroup);

    // Created without a title, because refresh() chooses it from the progress of the signature
    // check.
    verify_ = new QPushButton(this);
    verify_->setObjectName("verifySignatures");
    Symbols::setSymbol(verify_, "checkmark.shield", Theme::color(Tint::primary), 13);
    connect(verify_, &QPushButton::clicked, this, [this] { viewModel_.verifyVisibleSignatures(); });
    row->addWidget(verify_);

    exportMenu_ =
        ScreenParts::symbolButton("exportMenu", "square.and.arrow.up", Tint::primary, 14, this);
    exportMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportMenu_->setPopupMode(QToolButton::InstantPopup);
    exportMenu_->setText(AuditorHeaderBarPresenter::exportMenuTitle());
    auto* exportItems = new QMenu(exportMenu_);
    // These items need no data and no member: their titles are fixed here, and refresh() enables
    // or disables the menu button as a whole.
    for (PluginAuditor::ExportFormat format : PluginAuditor::allExportFormats) {
        QAction* item = exportItems->addAction(AuditorHeaderBarPresenter::exportItemTitle(format));
        connect(item, &QAction::triggered, this,
                [this, format] { viewModel_.exportInventory(format); });
    }
    exportMenu_->setMenu(exportItems);
    row->addWidget(exportMenu_);

    rescan_ = ScreenParts::symbolButton("rescan", "arrow.clockwise", Tint::primary, 14, this);
    rescan_->setToolTip(AuditorHeaderBarPresenter::rescanTooltip());
    // Calls the view model's refresh(), not the method of the same name below, which only updates
    // the controls.
    connect(rescan_, &QToolButton::clicked, this, [this] { viewModel_.refresh(); });
    row->addWidget(rescan_);
}

// The length of the visible list comes from the caller; the total, the sort and the running work
// are read from the view model. Calling it again with nothing changed is harmless to the text
// being typed.
void AuditorHeaderBar::refresh(std::size_t shown) {
    const QString text = QString::fromStdString(viewModel_.searchText());
    // setText() moves the cursor to the end and drops the selection and the undo history. While
    // the user types in the middle of a word both texts agree, so the call is skipped and the
    // cursor stays.
    if (search_->text() != text) {
        search_->setText(text);
    }
    clearSearch_->setVisible(!text.isEmpty());
    count_->setText(AuditorHeaderBarPresenter::shownCount(shown, viewModel_.plugins().size()));

    // The button's title names the current option, and the same value decides below which menu
    // item gets a symbol.
    const AuditSortOption current = viewModel_.currentSortOption();
    sortMenu_->setText(AuditorHeaderBarPresenter::sortMenuTitle(current));
    for (QAction* item : sortItems_->actions()) {
        const auto option = static_cast<AuditSortOption>(item->data().toInt());
        const QString symbol = AuditorHeaderBarPresenter::sortItemSymbol(option, current);
        // An empty symbol stands for no icon, so an item that was marked before loses its mark
        // here.
        item->setIcon(symbol.isEmpty() ? QIcon()
                                       : Symbols::icon(symbol, Theme::color(Tint::primary), 12));
        // Keeps the symbol's name readable on the item, as an icon cannot be asked for it.
        item->setProperty(Symbols::property, symbol);
    }
    const SortOrder order = viewModel_.currentSortOrder();
    Symbols::setSymbol(direction_, AuditorHeaderBarPresenter::directionSymbol(order),
                       Theme::color(Tint::primary), 14);
    direction_->setToolTip(AuditorHeaderBarPresenter::directionTooltip(order));

    const bool verifying = viewModel_.isVerifyingSignatures();
    verify_->setText(
        AuditorHeaderBarPresenter::verifyTitle(verifying, viewModel_.verifiedSignatureCount()));
    // Depends on the visible list as well as on a running check, since the button verifies the
    // visible plug-ins.
    verify_->setEnabled(AuditorHeaderBarPresenter::verifyEnabled(verifying, shown));
    exportMenu_->setEnabled(AuditorHeaderBarPresenter::exportEnabled(shown));
    rescan_->setEnabled(AuditorHeaderBarPresenter::rescanEnabled(viewModel_.isScanning()));
}

} // namespace bramlet
