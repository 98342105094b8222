/*
 * Shows the view model's status message beside a symbol, on a tinted background, with a button to
 * dismiss it. refresh() updates the symbol and the text, while paintEvent() asks for the look
 * again, so both take their colour from the same error flag. The close button only tells the view
 * model; the widgets change with the next refresh().
 */
#include "app/auditor/AuditorStatusBanner.hpp"

#include "app/models/auditor/AuditorStatusBannerPresenter.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace bramlet {

AuditorStatusBanner::AuditorStatusBanner(PluginAuditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    setObjectName("statusBanner");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(8);
    symbol_ = new QLabel(this);
    symbol_->setObjectName("bannerSymbol");
    row->addWidget(symbol_);
    message_ = ScreenParts::label({}, TextStyle::caption, Tint::primary, std::nullopt, this);
    message_->setObjectName("bannerMessage");
    message_->setWordWrap(true);
    // Shows the message literally, so characters in it that look like markup are not interpreted.
    message_->setTextFormat(Qt::PlainText);
    // At most two lines.
    message_->setMaximumHeight(2 * message_->fontMetrics().lineSpacing() + 2);
    row->addWidget(message_, 1);
    QToolButton* close =
        ScreenParts::symbolButton("dismissBanner", "xmark", Tint::secondary, 10, this);
    connect(close, &QToolButton::clicked, this, [this] { viewModel_.dismissBanner(); });
    row->addWidget(close);
}

void AuditorStatusBanner::refresh() {
    const AuditorStatusBannerPresenter::BannerLook look =
        AuditorStatusBannerPresenter::banner(viewModel_.statusBannerIsError());
    Symbols::setSymbol(symbol_, look.symbol, Theme::color(look.tint), 14);
    // An absent message becomes an empty text, which also removes the previous one.
    message_->setText(QString::fromStdString(viewModel_.statusBannerMessage().value_or("")));
    // The background depends on the error flag, which the child labels know nothing of, so the
    // banner asks for its own repaint.
    update();
}

void AuditorStatusBanner::paintEvent(QPaintEvent*) {
    const AuditorStatusBannerPresenter::BannerLook look =
        AuditorStatusBannerPresenter::banner(viewModel_.statusBannerIsError());
    // Uses the symbol's tint at a low opacity setting, for success as well as for errors.
    QPainter(this).fillRect(rect(), Theme::color(look.tint, Theme::Opacity::errorFill));
}

} // namespace bramlet
