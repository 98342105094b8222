/*
 * Shows what in a batch preview needs attention, as three sections that share a headline and a
 * card. The base constructor builds the empty frame, and each section's refresh takes a preview,
 * empties the content layout and builds its lines again, so no row is updated in place. Data flows
 * one way, from the preview through AttentionListsPresenter to the widgets. The exception is the
 * uninstaller section, whose buttons change the allowed names in the view model.
 */
#include "app/batch/AttentionSections.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/batch/AttentionListsPresenter.hpp"
#include "app/ui/ScreenParts.hpp"
#include "app/ui/StatusBadges.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace bramlet {

namespace {

// Used for the flagged card's tint: a faint orange fill with a stronger edge, so that the text on
// it stays readable.
constexpr double flaggedFillOpacity = 0.06;
constexpr double flaggedStrokeOpacity = 0.22;

} // namespace

// Leaves the headline empty and the content without margins, so derived constructors and refreshes
// set what differs.
AttentionSection::AttentionSection(const char* objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    headline_ = ScreenParts::label({}, TextStyle::headline, Tint::primary, std::nullopt, this);
    headline_->setObjectName(QString(objectName) + "Headline");
    stack->addWidget(headline_);
    card_ = new Card(Card::controlBackground(), this);
    content_ = new QVBoxLayout(card_);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    stack->addWidget(card_);
}

FlaggedSection::FlaggedSection(QWidget* parent) : AttentionSection("flaggedSection", parent) {
    // Replaces the plain look that the base constructor has just given the card.
    card_->setLook(Card::tinted(Tint::orange, flaggedFillOpacity, flaggedStrokeOpacity));
}

void FlaggedSection::refresh(const vessik::BatchPreview& preview) {
    headline_->setText(AttentionListsPresenter::flaggedHeadline(preview.flagged.size()));
    // The old rows go first; otherwise each refresh would add the list once more below the last
    // one.
    ScreenParts::clearLayout(content_);
    for (std::size_t i = 0; i < preview.flagged.size(); ++i) {
        const auto& item = preview.flagged[i];
        // Dividers stand between rows and not before the first, so three items get two of them.
        if (i > 0) {
            content_->addWidget(ScreenParts::horizontalDivider(card_));
        }
        auto* row = new QWidget(card_);
        row->setObjectName("flaggedRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(10);
        auto* badge = new PillBadge(AttentionListsPresenter::flaggedBadge(item), row);
        badge->setObjectName("flaggedBadge");
        // Aligned to the top, so the badge stays beside the name when a long reason wraps onto
        // more lines.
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
        line->addLayout(texts, 1);
        content_->addWidget(row);
    }
}

// The headline does not depend on the preview, so it is set once here and refresh leaves it alone.
UninstallerSection::UninstallerSection(BatchInstallerViewModel& model, QWidget* parent)
    : AttentionSection("uninstallerSection", parent), model_(model) {
    headline_->setText(AttentionListsPresenter::uninstallersHeadline());
}

// Builds the rows from the preview together with the names allowed at this moment. It must
// therefore run again after the allowed names or the installing state change, not just after a new
// preview.
void UninstallerSection::refresh(const vessik::BatchPreview& preview) {
    ScreenParts::clearLayout(content_);
    for (const auto& entry :
         AttentionListsPresenter::uninstallerRows(preview, model_.allowedNames())) {
        auto* row = new QWidget(card_);
        // An allowed and a skipped entry share one layout and differ in object names, in the
        // weight of the title and in the name of the button.
        row->setObjectName(entry.allowed ? "allowedRow" : "skippedUninstallerRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        auto* pill = new PillBadge(entry.pill, row);
        pill->setObjectName("uninstallerPill");
        line->addWidget(pill);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = ScreenParts::nameLabel(
            entry.title, TextStyle::callout, Tint::primary,
            entry.allowed ? std::nullopt : std::optional(QFont::Medium), row);
        title->setObjectName("uninstallerName");
        texts->addWidget(title);
        if (entry.subtitle) {
            auto* subtitle = ScreenParts::label(*entry.subtitle, TextStyle::caption,
                                                Tint::secondary, std::nullopt, row);
            subtitle->setWordWrap(true);
            texts->addWidget(subtitle);
        }
        line->addLayout(texts, 1);
        auto* button = new QPushButton(ScreenParts::buttonTitle(entry.buttonText), row);
        button->setObjectName(entry.allowed ? "removeAllowButton" : "allowAndRescanButton");
        button->setFont(TextStyles::font(TextStyle::caption));
        // The allow list cannot be changed from here during an installation. The state is read
        // once, when the row is built.
        button->setEnabled(!model_.isInstalling());
        connect(button, &QPushButton::clicked, this,
                [this, name = entry.toggleName] { model_.toggleAllowedName(name); });
        line->addWidget(button);
        content_->addWidget(row);
    }
}

FindingsSection::FindingsSection(QWidget* parent) : AttentionSection("findingsSection", parent) {
    // Finding lines bring no margins or dividers of their own, so the card's layout supplies the
    // margin and the gap between them.
    content_->setContentsMargins(10, 10, 10, 10);
    content_->setSpacing(6);
}

void FindingsSection::refresh(const vessik::BatchPreview& preview) {
    headline_->setText(
        AttentionListsPresenter::findingsHeadline(preview.outstandingFindings.size()));
    ScreenParts::clearLayout(content_);
    for (const auto& finding : preview.outstandingFindings) {
        auto* line = ScreenParts::symbolLabel(
            "info.circle.fill", AttentionListsPresenter::findingSectionLine(finding),
            TextStyle::caption, Tint::orange, std::nullopt, card_);
        // The label is made in orange and its text is then set back to the primary colour, so only
        // the symbol carries the tint.
        ScreenParts::setTint(line->textLabel(), Tint::primary);
        line->textLabel()->setWordWrap(true);
        line->setSpacing(8);
        line->setObjectName("findingLine");
        content_->addWidget(line);
    }
}

} // namespace bramlet
