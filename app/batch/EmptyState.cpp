/*
 * Stacks the titles, an error box, the chooser button and a list of assurances on the shared empty
 * panel, in the order they are added. Only the error changes after construction: refresh reads it
 * from the model and shows or hides its box. A click on the button goes straight to the model, and
 * nothing is kept here about what was chosen.
 */
#include "app/batch/EmptyState.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/EmptyStatePresenter.hpp"
#include "app/ui/Card.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QPushButton>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr double errorFillOpacity = 0.08;

} // namespace

EmptyState::EmptyState(BatchInstallerViewModel& model, QWidget* parent)
    : EmptyStatePanel({.symbol = "shippingbox.and.arrow.backward",
                       .symbolSize = 44,
                       .spacing = 16,
                       .margins = {32, 32, 32, 32}},
                      parent),
      model_(model) {
    setObjectName("emptyState");
    // Title and detail go in as one item, so they stand 6 apart instead of taking the panel's
    // spacing between items.
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto* title = ScreenParts::label(EmptyStatePresenter::title(), TextStyle::title2, Tint::primary,
                                     QFont::DemiBold, this);
    title->setObjectName("emptyStateTitle");
    titles->addWidget(title, 0, Qt::AlignHCenter);
    auto* detail = ScreenParts::label(EmptyStatePresenter::detail(), TextStyle::callout,
                                      Tint::secondary, std::nullopt, this);
    detail->setObjectName("emptyStateDetail");
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    // A wrapping label has no single natural width, so a fixed one keeps the line breaks from
    // depending on the layout's guess.
    detail->setFixedWidth(520);
    titles->addWidget(detail, 0, Qt::AlignHCenter);
    addItem(titles);

    errorBox_ = new Card(Card::tinted(Tint::red, errorFillOpacity), this);
    errorBox_->setObjectName("scanErrorBox");
    auto* errorRow = new QVBoxLayout(errorBox_);
    errorRow->setContentsMargins(14, 8, 14, 8);
    error_ = ScreenParts::symbolLabel("exclamationmark.triangle.fill", {}, TextStyle::callout,
                                      Tint::red, std::nullopt, errorBox_);
    error_->setObjectName("scanError");
    error_->textLabel()->setWordWrap(true);
    // A longer message wraps at this width and makes the box taller, not wider.
    error_->textLabel()->setMaximumWidth(560);
    errorRow->addWidget(error_);
    addItem(errorBox_);

    auto* choose = new QPushButton(EmptyStatePresenter::chooseTitle(), this);
    choose->setObjectName("chooseInputsButton");
    choose->setFont(TextStyles::font(TextStyle::body));
    choose->setMinimumHeight(30);
    ScreenParts::setButtonRole(choose, ScreenParts::ButtonRole::prominent);
    connect(choose, &QPushButton::clicked, this, [this] { model_.chooseInputs(); });
    addItem(choose);

    auto* assurances = new QVBoxLayout;
    assurances->setSpacing(4);
    assurances->setContentsMargins(0, 8, 0, 0);
    for (const auto& line : EmptyStatePresenter::assurances()) {
        auto* item = ScreenParts::symbolLabel(line.symbol, line.text, TextStyle::caption,
                                              Tint::secondary, std::nullopt, this);
        item->setObjectName("assurance");
        assurances->addWidget(item, 0, Qt::AlignLeft);
    }
    // The wrapper makes the lines one block: they align left with each other, while the panel
    // places the block as a whole.
    auto* assuranceBox = new QWidget(this);
    assuranceBox->setLayout(assurances);
    addItem(assuranceBox);
    // Needed before the first display, since a new child is visible by default and the error box
    // would appear with no text.
    refresh();
}

void EmptyState::refresh() {
    const auto& error = model_.scanError();
    errorBox_->setVisible(error.has_value());
    // The text is cleared along with the hiding, so no old message stays behind in the box.
    error_->setText(error ? verbatim(*error) : QString());
}

} // namespace bramlet
