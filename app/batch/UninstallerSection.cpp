/*
 * Lists the uninstaller entries as rows, each with a pill, a title, an optional subtitle and a
 * button. A click goes to the view model, which owns the allow list; the rows change only when
 * refresh is called again and rebuilds them.
 */
#include "app/batch/UninstallerSection.hpp"

#include "app/models/batch/AttentionSectionPresenter.hpp"
#include "app/ui/Card.hpp"
#include "app/ui/PillBadge.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace bramlet {

UninstallerSection::UninstallerSection(BatchInstallerViewModel& model, QWidget* parent)
    : AttentionSection("uninstallerSection", parent), model_(model) {
    headline_->setText(AttentionSectionPresenter::uninstallersHeadline());
}

// Rebuilds every row from the preview and the current allow list, so no row state survives a call.
void UninstallerSection::refresh(const vessik::BatchPreview& preview) {
    ScreenParts::clearLayout(content_);
    for (const auto& entry :
         AttentionSectionPresenter::uninstallerRows(preview, model_.allowedNames())) {
        auto* row = new QWidget(card_);
        row->setObjectName(entry.allowed ? "allowedRow" : "skippedUninstallerRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        auto* pill = new PillBadge(entry.pill, row);
        pill->setObjectName("uninstallerPill");
        line->addWidget(pill);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Allowed names use the style's own weight, while the skipped ones stand out in medium.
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
        // Read once per rebuild, so refresh has to run again when an install starts or ends for
        // the buttons to follow.
        button->setEnabled(!model_.isInstalling());
        // The name is copied into the handler because the entry exists only during the loop,
        // whereas the click comes later.
        connect(button, &QPushButton::clicked, this,
                [this, name = entry.toggleName] { model_.toggleAllowedName(name); });
        line->addWidget(button);
        content_->addWidget(row);
    }
}

} // namespace bramlet
