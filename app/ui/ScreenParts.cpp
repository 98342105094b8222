/*
 * Makes and restyles small widgets, with fonts from TextStyles and colours from Theme. The
 * factories return a new widget owned by the parent passed in, or by the caller while that parent
 * is null. setTint and setButtonRole record their choice in dynamic properties on the widget, and
 * setTint reads its own back to skip repeated work.
 */
#include "app/ui/ScreenParts.hpp"

#include "app/ui/ProminentBezelStyle.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/Theme.hpp"
#include "app/ui/WrappingLabel.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace bramlet {

namespace ScreenParts {

void setTint(QWidget* widget, Tint tint) {
    const QVariant recorded = widget->property("tint");
    // A property not yet set gives an invalid variant whose toInt() is 0, so without isValid() the
    // first call could be skipped for the tint numbered 0.
    if (recorded.isValid() && recorded.toInt() == static_cast<int>(tint)) {
        return;
    }
    Theme::setForeground(widget, tint);
    widget->setProperty("tint", static_cast<int>(tint));
}

QLabel* label(const QString& text, TextStyle style, Tint tint, std::optional<QFont::Weight> weight,
              QWidget* parent) {
    auto* result = new WrappingLabel(text, parent);
    result->setFont(TextStyles::font(style, weight));
    // Without this QLabel guesses the format, and a text such as "<b>x</b>" would lose its tags.
    result->setTextFormat(Qt::PlainText);
    setTint(result, tint);
    return result;
}

SymbolTextLabel* symbolLabel(const QString& symbol, const QString& text, TextStyle style, Tint tint,
                             std::optional<QFont::Weight> weight, QWidget* parent) {
    return new SymbolTextLabel(symbol, text, style, tint, weight, parent);
}

ElidedLabel* nameLabel(const QString& text, TextStyle style, Tint tint,
                       std::optional<QFont::Weight> weight, QWidget* parent) {
    auto* result = new ElidedLabel(Qt::ElideMiddle, parent);
    result->setFont(TextStyles::font(style, weight));
    setTint(result, tint);
    result->setFullText(text);
    return result;
}

QToolButton* symbolButton(const char* name, const QString& symbol, Tint tint, int size,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    Symbols::setSymbol(button, symbol, Theme::color(tint), size);
    return button;
}

QFrame* horizontalDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Theme::color(Tint::primary, 0.12));
    line->setPalette(palette);
    return line;
}

void clearLayout(QLayout* layout) {
    // takeAt() hands over ownership of the item and returns null once the layout is empty. Widgets
    // are deleted at once, so don't call this from a signal of a widget inside the layout.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        } else if (QLayout* nested = item->layout()) {
            // A nested layout is its own item, so it is emptied here and freed once, by the delete
            // below.
            clearLayout(nested);
        }
        delete item;
    }
}

QString buttonTitle(const QString& text) {
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

void setButtonRole(QPushButton* button, ButtonRole role) {
    if (button->style() != ProminentBezelStyle::shared()) {
        button->setStyle(ProminentBezelStyle::shared());
    }
    // Starting from the application's palette instead of the button's own drops the colours of an
    // earlier role, as when a destructive button becomes plain.
    QPalette palette = QApplication::palette(button);
    const bool prominent =
        role == ButtonRole::prominent || role == ButtonRole::destructiveProminent;
    if (prominent) {
        // The accent's own light text, or white on red.
        const bool accent = role == ButtonRole::prominent;
        // The disabled group is left out, so a disabled button keeps the application's greyed
        // colours.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button,
                             Theme::color(accent ? Tint::accent : Tint::red));
            palette.setColor(group, QPalette::ButtonText,
                             accent ? palette.color(group, QPalette::HighlightedText)
                                    : Theme::color(Tint::white));
        }
    } else if (role == ButtonRole::destructive) {
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::ButtonText, Theme::color(Tint::red));
        }
    }
    button->setPalette(palette);
    button->setProperty("role", static_cast<int>(role));
    button->setProperty("prominent", prominent);
    button->update();
}

int symbolSize(TextStyle style) {
    // For example, a line height of 18 gives 16, and one of 11 gives 10 instead of 9.
    return std::max(10, QFontMetrics(TextStyles::font(style)).height() - 2);
}

} // namespace ScreenParts
} // namespace bramlet
