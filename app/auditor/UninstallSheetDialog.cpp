/*
 * Builds the uninstall confirmation directly on QDialog: a title row, the count line, a card of
 * locations, the notes and a row with the two buttons. The texts come from UninstallSheet and the
 * data from the dialog's own copy of the pending uninstall. Both buttons end in QDialog's accept
 * or reject, and the handlers connected at the end turn these into confirmUninstall or
 * cancelUninstall on the view model.
 */
#include "app/auditor/UninstallSheetDialog.hpp"

#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/models/auditor/UninstallSheetPresenter.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/StatusBadges.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace bramlet {

// The pending uninstall is taken by value and moved into pending_, so the body must read pending_
// and not the emptied parameter.
UninstallSheetDialog::UninstallSheetDialog(PluginAuditorViewModel& viewModel,
                                           PendingUninstall pending, QWidget* parent)
    : QDialog(parent, Qt::Sheet), viewModel_(viewModel), pending_(std::move(pending)) {
    setObjectName("uninstallSheet");
    // Blocks input to the parent window while the sheet is open, but not to unrelated windows of
    // the application.
    setWindowModality(Qt::WindowModal);
    // With the width fixed, the wrapped title and notes can only add height.
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(Symbols::label("trash.circle.fill", Theme::color(Tint::red), 22, this));
    auto* title = ScreenParts::label(UninstallSheet::title(pending_), TextStyle::title3,
                                     Tint::primary, QFont::DemiBold, this);
    title->setObjectName("sheetTitle");
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    // The count, list and notes sit in a layout of their own, so they stand 6 apart while the
    // title, this group and the buttons stand 14 apart.
    auto* details = new QVBoxLayout;
    details->setSpacing(6);
    auto* count = ScreenParts::label(UninstallSheet::countLine(pending_), TextStyle::callout,
                                     Tint::primary, QFont::Medium, this);
    count->setObjectName("sheetCount");
    details->addWidget(count);
    auto* list = new Card(Card::Look{.radius = 6}, this);
    list->setObjectName("sheetLocations");
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(4);
    // One row per location and no scroll area, so the card grows with the number of copies. With
    // no locations it is an empty card.
    for (const vessik::AuditedBundleLocation& location : pending_.locations) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new FormatPill(location.format, list));
        // Eliding in the middle keeps both ends of a long path readable: where it starts and the
        // name of the bundle. The stretch of 1 below gives the path the width left over by the
        // pill.
        auto* path = new ElidedLabel(Qt::ElideMiddle, list);
        path->setObjectName("sheetPath");
        path->setFont(TextStyles::font(TextStyle::caption, std::nullopt, TextStyles::monospaced));
        path->setFullText(QString::fromStdString(location.path));
        row->addWidget(path, 1);
        rows->addLayout(row);
    }
    details->addWidget(list);
    for (const UninstallSheet::Note& note : UninstallSheet::notes(pending_)) {
        SymbolTextLabel* label = ScreenParts::symbolLabel(
            note.symbol, note.text, TextStyle::caption, Tint::secondary, std::nullopt, this);
        label->setObjectName("sheetNote");
        label->textLabel()->setWordWrap(true);
        details->addWidget(label);
    }
    column->addLayout(details);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(ScreenParts::buttonTitle(UninstallSheet::cancelTitle()), this);
    cancel->setObjectName("sheetCancel");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Cancel would then take
    // over the default role when it has the focus. Without it, Return stays with the confirming
    // button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm =
        new QPushButton(ScreenParts::buttonTitle(UninstallSheet::confirmTitle(pending_)), this);
    confirm->setObjectName("sheetConfirm");
    confirm->setDefault(true);
    ScreenParts::setButtonRole(confirm, ScreenParts::ButtonRole::destructiveProminent);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // The handler passes the dialog's own copy, so what is confirmed is what the sheet listed.
    connect(this, &QDialog::accepted, this, [this] { viewModel_.confirmUninstall(pending_); });
    // Cancel, Escape and closing the window all arrive here, since QDialog turns each of them into
    // reject().
    connect(this, &QDialog::rejected, this, [this] {
        // Only the sheet of the pending uninstall clears it; a replaced one is already gone.
        if (viewModel_.pendingUninstall() && viewModel_.pendingUninstall()->id == pending_.id) {
            viewModel_.cancelUninstall();
        }
    });
}

} // namespace bramlet
