/*
 * Sets up the frame for derived sections: an empty headline above a card with an empty,
 * margin-free content layout, both left for the derived class to fill.
 */
#include "app/batch/AttentionSection.hpp"

#include "app/ui/Card.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace bramlet {

AttentionSection::AttentionSection(const char* objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    headline_ = ScreenParts::label({}, TextStyle::headline, Tint::primary, std::nullopt, this);
    // The name is built from the section's own, so "flaggedSection" gives
    // "flaggedSectionHeadline".
    headline_->setObjectName(QString(objectName) + "Headline");
    stack->addWidget(headline_);
    card_ = new Card(Card::controlBackground(), this);
    content_ = new QVBoxLayout(card_);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    stack->addWidget(card_);
}

} // namespace bramlet
