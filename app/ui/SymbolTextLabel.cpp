/*
 * Pairs a pixmap label with a text label and keeps both in one tint. The symbol's name is stored
 * only as a dynamic property of this widget, which symbol() reads back so that setTint can redraw
 * the same symbol in the new colour. The constructor and setTint both draw through setSymbol.
 */
#include "app/ui/SymbolTextLabel.hpp"

#include "app/ui/ScreenParts.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace bramlet {

namespace {

// A label's symbol and its text, where the screen names no gap of its own.
constexpr int defaultSymbolGap = 6;

} // namespace

SymbolTextLabel::SymbolTextLabel(const QString& symbol, const QString& text, TextStyle style,
                                 Tint tint, std::optional<QFont::Weight> weight, QWidget* parent)
    : QWidget(parent), tint_(tint), symbolSize_(ScreenParts::symbolSize(style)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(defaultSymbolGap);
    symbol_ = new QLabel(this);
    symbol_->setObjectName("symbol");
    text_ = ScreenParts::label(text, style, tint, weight, this);
    text_->setObjectName("text");
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    // Comes last because setSymbol draws into symbol_ and measures the font of text_.
    setSymbol(symbol);
}

void SymbolTextLabel::setSpacing(int spacing) {
    // The cast relies on the constructor having installed a QHBoxLayout.
    static_cast<QHBoxLayout*>(layout())->setSpacing(spacing);
}

void SymbolTextLabel::setSymbol(const QString& symbol) {
    Symbols::setSymbol(symbol_, symbol, Theme::color(tint_), symbolSize_);
    // The symbol sits on the first line of the text.
    const int lineHeight = QFontMetrics(text_->font()).height();
    // A line of 18 and a symbol of 16 give a top margin of 1; a symbol taller than the line gets
    // 0.
    symbol_->setContentsMargins(0, std::max(0, (lineHeight - symbolSize_) / 2), 0, 0);
    setProperty(Symbols::property, symbol);
}

void SymbolTextLabel::setText(const QString& text) {
    text_->setText(text);
}

void SymbolTextLabel::setTint(Tint tint) {
    if (tint == tint_) {
        return;
    }
    // Stored before the redraw, since setSymbol takes its colour from tint_.
    tint_ = tint;
    ScreenParts::setTint(text_, tint);
    setSymbol(symbol());
}

QString SymbolTextLabel::text() const {
    return text_->text();
}

QString SymbolTextLabel::symbol() const {
    return property(Symbols::property).toString();
}

} // namespace bramlet
