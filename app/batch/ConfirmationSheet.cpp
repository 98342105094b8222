/*
 * Fills the shared sheet dialog with a heading and a checklist, and turns its two outcomes into
 * calls on the view model. The title counts the plans that can be installed at that moment, so the
 * owning view calls refreshTitle before each opening and whenever the properties behind the count
 * change.
 */
#include "app/batch/ConfirmationSheet.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/ConfirmationSheetPresenter.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QVBoxLayout>

namespace bramlet {

ConfirmationSheet::ConfirmationSheet(BatchInstallerViewModel& model, QWidget* parent)
    : SheetDialog({.width = sheetWidth,
                   .symbol = "shield.lefthalf.filled",
                   .symbolTint = Tint::accent,
                   .confirmTitle = ConfirmationSheetPresenter::confirmTitle(),
                   .confirmRole = ScreenParts::ButtonRole::prominent,
                   .buttonRowGap = 6},
                  parent),
      model_(model) {
    setObjectName("confirmationSheet");
    setWindowTitle(ConfirmationSheetPresenter::windowTitle());
    body()->addWidget(ScreenParts::label(ConfirmationSheetPresenter::checklistHeading(),
                                         TextStyle::callout, Tint::secondary, QFont::Medium, this));
    for (const auto& line : ConfirmationSheetPresenter::checklist()) {
        auto* item = ScreenParts::symbolLabel(line.symbol, line.text, TextStyle::callout,
                                              Tint::secondary, std::nullopt, this);
        item->setObjectName("checklistLine");
        // The sheet's width is set, so a long line has to wrap and grow downwards.
        item->textLabel()->setWordWrap(true);
        body()->addWidget(item);
    }

    // Escape rejects a dialog; both ways out go back to the view model.
    connect(this, &QDialog::rejected, this, [this] { model_.dismissInstallConfirmation(); });
    // QDialog hides itself before it emits accepted, so the sheet is already gone when
    // confirmInstall runs.
    connect(this, &QDialog::accepted, this, [this] { model_.confirmInstall(); });
    refreshTitle();
}

void ConfirmationSheet::refreshTitle() {
    setTitle(ConfirmationSheetPresenter::title(model_.installablePlans().size()));
}

} // namespace bramlet
