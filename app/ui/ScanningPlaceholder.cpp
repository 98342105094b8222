/*
 * Stacks an indeterminate progress bar, a headline and an initially hidden detail line. The
 * constructor creates the three widgets once from a Look, and setDetail afterwards only fills,
 * shows or hides the last of them.
 */
#include "app/ui/ScanningPlaceholder.hpp"

#include "app/ui/ElidedLabel.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace bramlet {

ScanningPlaceholder::ScanningPlaceholder(const Look& look, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(look.spacing);
    column->addStretch(1);
    auto* busy = new QProgressBar(this);
    busy->setObjectName("scanningIndicator");
    busy->setRange(0, 0); // indeterminate
    busy->setTextVisible(false);
    busy->setFixedSize(look.indicatorSize);
    column->addWidget(busy, 0, Qt::AlignHCenter);
    headline_ = ScreenParts::label(look.headline, look.headlineStyle, look.headlineTint,
                                   std::nullopt, this);
    headline_->setObjectName("scanningHeadline");
    column->addWidget(headline_, 0, Qt::AlignHCenter);
    detail_ = new ElidedLabel(Qt::ElideRight, this);
    ScreenParts::setTint(detail_, Tint::secondary);
    detail_->setFont(TextStyles::font(TextStyle::caption, std::nullopt, TextStyles::monospaced));
    detail_->setObjectName("scanningDetail");
    detail_->setMaximumWidth(look.detailMaximumWidth);
    // Hidden until setDetail brings a text, so a screen without a detail line need not call it.
    detail_->hide();
    column->addWidget(detail_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void ScanningPlaceholder::setDetail(const std::optional<QString>& detail) {
    // An absent detail leaves the former text in the hidden label, while a present but empty
    // string still shows the label and its row.
    detail_->setVisible(detail.has_value());
    if (detail) {
        detail_->setFullText(*detail);
    }
}

} // namespace bramlet
