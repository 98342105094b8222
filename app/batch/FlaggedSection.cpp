/*
 * Lists the flagged items of a batch preview in an orange-tinted card, one row per item with a
 * badge beside its name and reason. Each refresh empties the content layout and builds the rows
 * again, so no pointer to a row is kept between calls.
 */
#include "app/batch/FlaggedSection.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/AttentionSectionPresenter.hpp"
#include "app/ui/Card.hpp"
#include "app/ui/PillBadge.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace bramlet {

namespace {

constexpr double fillOpacity = 0.06;
constexpr double strokeOpacity = 0.22;

} // namespace

FlaggedSection::FlaggedSection(QWidget* parent) : AttentionSection("flaggedSection", parent) {
    card_->setLook(Card::tinted(Tint::orange, fillOpacity, strokeOpacity));
}

void FlaggedSection::refresh(const vessik::BatchPreview& preview) {
    headline_->setText(AttentionSectionPresenter::flaggedHeadline(preview.flagged.size()));
    ScreenParts::clearLayout(content_);
    for (std::size_t i = 0; i < preview.flagged.size(); ++i) {
        const auto& item = preview.flagged[i];
        // A divider goes before every row but the first: three items get two dividers, one item or
        // none gets no divider.
        if (i > 0) {
            content_->addWidget(ScreenParts::horizontalDivider(card_));
        }
        auto* row = new QWidget(card_);
        row->setObjectName("flaggedRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(10);
        auto* badge = new PillBadge(AttentionSectionPresenter::flaggedBadge(item), row);
        badge->setObjectName("flaggedBadge");
        // Held at the top, so the badge stays level with the name when the reason wraps over
        // several lines.
        line->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = ScreenParts::nameLabel(verbatim(item.name), TextStyle::callout, Tint::primary,
                                            QFont::DemiBold, row);
        name->setObjectName("flaggedName");
        texts->addWidget(name);
        auto* reason = ScreenParts::label(verbatim(item.reason), TextStyle::caption,
                                          Tint::secondary, std::nullopt, row);
        reason->setObjectName("flaggedReason");
        reason->setWordWrap(true);
        texts->addWidget(reason);
        // The stretch of 1 against the badge's 0 hands the row's spare width to the texts.
        line->addLayout(texts, 1);
        content_->addWidget(row);
    }
}

} // namespace bramlet
