/*
 * Builds a tinted card around one symbol and one wrapping line of text. present replaces only the
 * text, so a notice with another symbol or tint needs a new row.
 */
#include "app/batch/NoticeRow.hpp"

#include "app/ui/ScreenParts.hpp"
#include "app/ui/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>

namespace bramlet {

NoticeRow::NoticeRow(const PreviewPanelPresenter::Notice& notice, QWidget* parent)
    : Card(Card::tinted(notice.tint, Theme::Opacity::noticeFill), parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    content_ = ScreenParts::symbolLabel(notice.symbol, notice.text, TextStyle::callout,
                                        Tint::primary, std::nullopt, this);
    content_->textLabel()->setWordWrap(true);
    content_->setSpacing(10);
    content_->setTint(notice.tint);
    // Set after the label's own tint, so the words end up primary beside the tinted symbol.
    ScreenParts::setTint(content_->textLabel(), Tint::primary);
    row->addWidget(content_, 1);
}

void NoticeRow::present(const PreviewPanelPresenter::Notice& notice) {
    content_->setText(notice.text);
}

} // namespace bramlet
