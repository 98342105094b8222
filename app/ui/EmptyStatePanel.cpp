/*
 * Keeps a symbol and the items added below it vertically centred between two equal stretches.
 */
#include "app/ui/EmptyStatePanel.hpp"

#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace bramlet {

EmptyStatePanel::EmptyStatePanel(const Look& look, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(look.margins);
    column_->setSpacing(look.spacing);
    column_->addStretch(1);
    QLabel* symbol =
        Symbols::label(look.symbol, Theme::color(Tint::secondary), look.symbolSize, this);
    symbol->setObjectName("emptyStateSymbol");
    column_->addWidget(symbol, 0, Qt::AlignHCenter);
    column_->addStretch(1);
}

void EmptyStatePanel::addItem(QWidget* item, Qt::Alignment alignment) {
    // The last entry is the bottom stretch, so each item goes in just above it: the first at index
    // 2, after the top stretch and the symbol, the next at 3.
    column_->insertWidget(column_->count() - 1, item, 0, alignment);
}

void EmptyStatePanel::addItem(QLayout* item) {
    column_->insertLayout(column_->count() - 1, item);
}

} // namespace bramlet
