/*
 * Builds a sidebar list beside a detail column that holds one screen at a time. A change of row by
 * the user and a call to setSelection both end in showDetail, which swaps the screen and announces
 * the new title. selection_ is the row picked and may be empty, while shown_ is the section on
 * display. The constructor makes the sidebar and the detail column before its first setSelection,
 * which uses both.
 */
#include "app/shell/ContentView.hpp"

#include "app/auditor/PluginAuditorView.hpp"
#include "app/batch/BatchInstallerView.hpp"
#include "app/models/ScreenText.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace bramlet {

namespace {

// Holds the section's raw text, which sidebarSectionFromText turns back into a section. The
// visible title goes through screenText, so it is not used as the key.
constexpr int sectionRole = Qt::UserRole;
// The symbol of a sidebar row, as a widget's "symbol" property holds it elsewhere.
constexpr int symbolRole = Qt::UserRole + 1;

// The footer's plain button: no bezel or background, its label drawn by its children.
class PlainButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves this pure virtual, so it has to be defined even though nothing is
    // drawn here.
    void paintEvent(QPaintEvent*) override {}
};

// Sidebar rows without the focus frame: the selected row is one plain highlight, not a
// highlight with a frame drawn around its title.
class SidebarRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The view sets this flag for the focused row before the delegate is asked. Clearing it
        // here changes only the drawing: the list keeps its keyboard focus.
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

ContentView::ContentView(BatchInstallerViewModel& batchViewModel,
                         PluginAuditorViewModel& auditorViewModel, AppServices services,
                         std::function<void()> openAboutWindow, QWidget* parent)
    : QWidget(parent), batchViewModel_(batchViewModel), auditorViewModel_(auditorViewModel),
      services_(services), openAboutWindow_(std::move(openAboutWindow)) {
    setObjectName("contentView");
    setMinimumSize(minimumContentSize);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("splitView");
    // Otherwise dragging the handle far enough would hide a column altogether, whatever its
    // minimum width.
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    QWidget* sidebar = makeSidebar();
    split->addWidget(sidebar);

    auto* detailHolder = new QWidget(split);
    detailHolder->setObjectName("detailColumn");
    detailColumn_ = new QVBoxLayout(detailHolder);
    detailColumn_->setContentsMargins(0, 0, 0, 0);
    split->addWidget(detailHolder);
    // Extra width goes to the detail column when the window grows; the sidebar keeps the width it
    // has.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // At the minimum size of 980 this starts the sidebar at 205 and the detail at 775.
    split->setSizes({sidebarIdealWidth, minimumContentSize.width() - sidebarIdealWidth});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // shown_ is still empty, so this builds the first screen even though selection_ already holds
    // its default. The title signal goes out before a caller can connect, so the first title has
    // to be read from navigationTitle().
    setSelection(selection_);
}

QWidget* ContentView::makeSidebar() {
    auto* sidebar = new QWidget;
    sidebar->setObjectName("sidebar");
    sidebar->setMinimumWidth(sidebarMinimumWidth);
    sidebar->setMaximumWidth(sidebarMaximumWidth);
    // A plain child widget does not paint its palette's background unless asked to, and the shade
    // set below would not show.
    sidebar->setAutoFillBackground(true);
    QPalette palette = sidebar->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Window).darker(104));
    sidebar->setPalette(palette);

    list_ = new QListWidget(sidebar);
    list_->setObjectName("sidebarList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(16, 16));
    list_->setSpacing(2);
    // A view does not own its delegate; the list as parent is what frees it.
    list_->setItemDelegate(new SidebarRowDelegate(list_));
    // The sidebar's own shade shows through the list (a palette, not a style sheet: a style
    // sheet costs the window's start several milliseconds).
    QPalette listPalette = list_->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(listPalette);
    for (SidebarSection section : allSidebarSections) {
        const QString symbol = verbatim(symbolName(section));
        QIcon icon = Symbols::icon(symbol, Theme::color(Tint::accent), 16);
        // On the selection's highlight the symbol takes the highlighted text's colour.
        icon.addPixmap(
            Symbols::pixmap(symbol, QApplication::palette().color(QPalette::HighlightedText), 16),
            QIcon::Selected);
        auto* item =
            new QListWidgetItem(icon, screenText(std::string(rawText(section)).c_str()), list_);
        // The lookup in setSelection and in the handler below reads this text, so it has to stay
        // the untranslated form.
        item->setData(sectionRole, verbatim(rawText(section)));
        item->setData(symbolRole, verbatim(symbolName(section)));
        item->setFont(TextStyles::font(TextStyle::body));
        item->setSizeHint(QSize(0, 28));
    }
    // A Ctrl-click can clear even a single selection, which leaves picked empty. detailSection
    // still gives a section for that case, so the detail column is not left blank.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto items = list_->selectedItems();
        std::optional<SidebarSection> picked;
        if (!items.isEmpty()) {
            picked =
                sidebarSectionFromText(items.front()->data(sectionRole).toString().toStdString());
        }
        if (picked != selection_) {
            // Stored before showDetail, so a slot on navigationTitleChanged that asks for
            // selection() gets the new value.
            selection_ = picked;
            showDetail(detailSection(selection_));
        }
    });

    auto* divider = new QFrame(sidebar);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    QPalette line = divider->palette();
    // A plain line is drawn in the WindowText colour, so that is the role to change.
    line.setColor(QPalette::WindowText, Theme::color(Tint::tertiary));
    divider->setPalette(line);

    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    column->addWidget(list_, 1);
    column->addWidget(divider);
    column->addWidget(makeAboutButtonLabel());
    return sidebar;
}

QWidget* ContentView::makeAboutButtonLabel() {
    // Made without a parent: the sidebar's layout adopts it when makeSidebar adds it.
    auto* button = new PlainButton;
    button->setObjectName("aboutButton");
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(screenText("About Bramlet"));
    connect(button, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a callback a click does nothing.
        if (openAboutWindow_) {
            openAboutWindow_();
        }
    });

    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);

    const QIcon appIcon = QApplication::windowIcon();
    QLabel* icon = nullptr;
    if (!appIcon.isNull()) {
        icon = new QLabel(button);
        icon->setObjectName("aboutButtonIcon");
        icon->setPixmap(appIcon.pixmap(24, 24));
        icon->setFixedSize(24, 24);
        // An icon may give a pixmap smaller than the size asked for; this stretches it to the full
        // 24 by 24.
        icon->setScaledContents(true);
    } else {
        icon = Symbols::label("dial.high.fill", Theme::color(Tint::secondary), 24, button);
        icon->setObjectName("aboutButtonIcon");
    }
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto* name = new QLabel(screenText("Bramlet"), button);
    name->setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    auto* about = new QLabel(screenText("About"), button);
    about->setFont(TextStyles::font(TextStyle::caption2));
    Theme::setForeground(about, Tint::secondary);
    lines->addWidget(name);
    lines->addWidget(about);
    row->addLayout(lines);
    row->addStretch(1);

    QLabel* info = Symbols::label("info.circle", Theme::color(Tint::tertiary), 12, button);
    info->setObjectName("aboutButtonInfo");
    row->addWidget(info, 0, Qt::AlignVCenter);

    // Clicks on the labels go through to the button beneath. This runs after the last label is
    // made, since findChildren finds only those that already exist.
    for (QLabel* part : button->findChildren<QLabel*>()) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return button;
}

void ContentView::setSelection(std::optional<SidebarSection> section) {
    selection_ = section;
    {
        // clearSelection would otherwise emit itemSelectionChanged, and the handler would store an
        // empty selection and perhaps swap the screen before the new row is marked. The block ends
        // with this scope.
        const QSignalBlocker quiet(list_);
        list_->clearSelection();
        for (int i = 0; i < list_->count(); ++i) {
            QListWidgetItem* item = list_->item(i);
            const auto itemSection =
                sidebarSectionFromText(item->data(sectionRole).toString().toStdString());
            // With no section given, no row is marked and the list stays cleared.
            if (section && itemSection == section) {
                item->setSelected(true);
                list_->setCurrentItem(item);
            }
        }
    }
    showDetail(detailSection(selection_));
}

// Follows shown_ rather than selection_, so the title matches the screen on display even when no
// row is selected.
QString ContentView::navigationTitle() const {
    return screenText(
        std::string(rawText(shown_.value_or(SidebarSection::batchInstaller))).c_str());
}

void ContentView::showDetail(SidebarSection section) {
    // A section already on display keeps its screen, transient state included, and no title signal
    // is sent.
    if (shown_ == section && detail_) {
        return;
    }
    // Set before the signal below, because navigationTitle() reads it.
    shown_ = section;
    if (detail_) {
        detailColumn_->removeWidget(detail_);
        // Deleted at once, not when control returns to the event loop, so a switch must not be
        // started from inside one of the old screen's own handlers.
        delete detail_;
    }
    detail_ = makeScreen(section);
    detailColumn_->addWidget(detail_);
    emit navigationTitleChanged(navigationTitle());
}

QWidget* ContentView::makeScreen(SidebarSection section) {
    // The layout was installed on the detail holder, so this is the holder, which becomes the new
    // screen's parent and owner.
    QWidget* holder = detailColumn_->parentWidget();
    if (section == SidebarSection::installedPlugins) {
        return new PluginAuditorView(auditorViewModel_, holder);
    }
    // Every section other than installedPlugins gets this screen, so a new section needs its own
    // branch above.
    return new BatchInstallerView(batchViewModel_, services_, holder);
}

} // namespace bramlet
