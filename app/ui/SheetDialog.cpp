/*
 * Builds a window-modal sheet as one column of title row, body layout and button row. Title and
 * body start empty: the caller fills them through setTitle and body() before showing the sheet,
 * because showEvent fixes the height from what the layout holds then. The two buttons close it
 * through QDialog's reject and accept.
 */
#include "app/ui/SheetDialog.hpp"

#include "app/models/ScreenText.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bramlet {

SheetDialog::SheetDialog(const Frame& frame, QWidget* parent) : QDialog(parent, Qt::Sheet) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(frame.width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* symbol = Symbols::label(frame.symbol, Theme::color(frame.symbolTint),
                                  ScreenParts::symbolSize(TextStyle::title2) + 2, this);
    symbol->setObjectName("sheetSymbol");
    titleRow->addWidget(symbol, 0, Qt::AlignTop);
    title_ = ScreenParts::label({}, TextStyle::title3, Tint::primary, QFont::DemiBold, this);
    title_->setObjectName("sheetTitle");
    title_->setWordWrap(true);
    titleRow->addWidget(title_, 1, Qt::AlignVCenter);
    column->addLayout(titleRow);

    body_ = new QVBoxLayout;
    body_->setSpacing(6);
    column->addLayout(body_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, frame.buttonRowGap, 0, 0);
    buttons->addStretch(1);
    cancel_ = new QPushButton(screenText("Cancel"), this);
    cancel_->setObjectName("sheetCancel");
    // Push buttons in a dialog are auto-default, and a focused one takes over Return. Turning that
    // off leaves Return to the confirm button.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    confirm_ = new QPushButton(ScreenParts::buttonTitle(frame.confirmTitle), this);
    confirm_->setObjectName("sheetConfirm");
    confirm_->setDefault(true);
    ScreenParts::setButtonRole(confirm_, frame.confirmRole);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
}

void SheetDialog::setTitle(const QString& title) {
    title_->setText(title);
}

void SheetDialog::showEvent(QShowEvent* event) {
    // A layout's minimum height leaves out the extra lines of wrapping labels, so a sheet sized
    // by it squeezes its rows into each other.
    layout()->activate();
    // With a minimum of 210 and a height for this width of 240, the sheet becomes 240 high.
    // heightForWidth() is -1 when no row's height depends on its width, and the minimum then wins.
    // Content changed while the sheet is visible is measured at the next show.
    setFixedHeight(std::max(layout()->minimumSize().height(), heightForWidth(width())));
    QDialog::showEvent(event);
}

} // namespace bramlet
