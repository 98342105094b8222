#include "app/batch/ConfirmationSheet.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/ConfirmationSheetPresenter.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace bramlet {

ConfirmationSheet::ConfirmationSheet(BatchInstallerViewModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName("confirmationSheet");
    setWindowModality(Qt::WindowModal);
    setWindowTitle(screenText("Install"));
    setFixedWidth(sheetWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(10);
    titleLine->addWidget(
        Symbols::label("shield.lefthalf.filled", Theme::color(Tint::accent), 22, this));
    title_ = ScreenParts::label({}, TextStyle::title3, Tint::primary, QFont::DemiBold, this);
    title_->setObjectName("confirmationTitle");
    titleLine->addWidget(title_, 1);
    stack->addLayout(titleLine);

    auto* checklist = new QVBoxLayout;
    checklist->setSpacing(6);
    checklist->addWidget(ScreenParts::label(screenText("Before proceeding:"), TextStyle::callout,
                                            Tint::secondary, QFont::Medium, this));
    for (const auto& line : ConfirmationSheetPresenter::checklist()) {
        auto* item = ScreenParts::symbolLabel(line.symbol, line.text, TextStyle::callout,
                                              Tint::secondary, std::nullopt, this);
        item->setObjectName("checklistLine");
        item->textLabel()->setWordWrap(true);
        checklist->addWidget(item);
    }
    stack->addLayout(checklist);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(screenText("Cancel"), this);
    cancel->setObjectName("cancelButton");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm =
        new QPushButton(ScreenParts::buttonTitle(screenText("Authenticate & Install")), this);
    confirm->setObjectName("authenticateButton");
    confirm->setDefault(true);
    ScreenParts::setButtonRole(confirm, ScreenParts::ButtonRole::prominent);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    stack->addLayout(buttons);

    // Escape rejects a dialog; both ways out go back to the view model.
    connect(this, &QDialog::rejected, this, [this] { model_.dismissInstallConfirmation(); });
    connect(this, &QDialog::accepted, this, [this] { model_.confirmInstall(); });
    refreshTitle();
}

void ConfirmationSheet::refreshTitle() {
    title_->setText(ConfirmationSheetPresenter::title(model_.installablePlans().size()));
}

} // namespace bramlet
