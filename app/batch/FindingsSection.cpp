/*
 * Fills an attention section with one line per outstanding finding of a batch preview. The
 * constructor only sets margins and spacing on the inherited content layout; each refresh sets the
 * headline from the count, then clears the layout and builds the lines again.
 */
#include "app/batch/FindingsSection.hpp"

#include "app/models/batch/AttentionSectionPresenter.hpp"
#include "app/ui/Card.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace bramlet {

FindingsSection::FindingsSection(QWidget* parent) : AttentionSection("findingsSection", parent) {
    content_->setContentsMargins(10, 10, 10, 10);
    content_->setSpacing(6);
}

void FindingsSection::refresh(const vessik::BatchPreview& preview) {
    headline_->setText(
        AttentionSectionPresenter::findingsHeadline(preview.outstandingFindings.size()));
    ScreenParts::clearLayout(content_);
    for (const auto& finding : preview.outstandingFindings) {
        auto* line = ScreenParts::symbolLabel(
            "info.circle.fill", AttentionSectionPresenter::findingSectionLine(finding),
            TextStyle::caption, Tint::orange, std::nullopt, card_);
        // The text gets its own tint, so the orange passed above is left to the symbol.
        ScreenParts::setTint(line->textLabel(), Tint::primary);
        line->textLabel()->setWordWrap(true);
        line->setSpacing(8);
        line->setObjectName("findingLine");
        content_->addWidget(line);
    }
}

} // namespace bramlet
