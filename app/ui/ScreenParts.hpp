// Small pieces the screens are built of: labels in a text style and tint, a symbol beside a
// text, symbol buttons, dividers, and the roles of push buttons.
//
//   auto* title = ScreenParts::label(screenText("Install Queue"), TextStyle::headline);
//   auto* note = ScreenParts::symbolLabel("info.circle.fill", text, TextStyle::caption,
//                                         Tint::orange);
#pragma once

#include "app/models/Tint.hpp"
#include "app/ui/ElidedLabel.hpp"
#include "app/ui/SymbolTextLabel.hpp"
#include "app/ui/TextStyle.hpp"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <optional>

class QLayout;
class QToolButton;

namespace bramlet {

namespace ScreenParts {

// Sets the label's text colour to the tint's, recorded in the property "tint" (the Tint as an
// integer), and does nothing when it has that tint already.
void setTint(QWidget* widget, Tint tint);

QLabel* label(const QString& text, TextStyle style, Tint tint = Tint::primary,
              std::optional<QFont::Weight> weight = std::nullopt, QWidget* parent = nullptr);
SymbolTextLabel* symbolLabel(const QString& symbol, const QString& text, TextStyle style,
                             Tint tint = Tint::primary,
                             std::optional<QFont::Weight> weight = std::nullopt,
                             QWidget* parent = nullptr);
// A one-line label of a name from data (a plan's label, a file name), shortened in the middle
// when its column is short of room, its whole text then in the tooltip.
ElidedLabel* nameLabel(const QString& text, TextStyle style, Tint tint = Tint::primary,
                       std::optional<QFont::Weight> weight = std::nullopt,
                       QWidget* parent = nullptr);
// A borderless button that shows only a symbol (rescan, clear, close); its action's name is
// the caller's tooltip.
QToolButton* symbolButton(const char* name, const QString& symbol, Tint tint, int size,
                          QWidget* parent);
QFrame* horizontalDivider(QWidget* parent = nullptr);
// Empties a layout, deleting the widgets and nested layouts it holds.
void clearLayout(QLayout* layout);
// A button's title as written: an ampersand is shown, not taken for a keyboard mnemonic.
QString buttonTitle(const QString& text);

// A push button as a plain one, the prominent one of its row (the accent colour behind light
// text), a destructive one (red text) or a destructive prominent one (red behind light text).
enum class ButtonRole { plain, prominent, destructive, destructiveProminent };
void setButtonRole(QPushButton* button, ButtonRole role);

// The symbol's size beside a text of the style.
int symbolSize(TextStyle style);

} // namespace ScreenParts
} // namespace bramlet
