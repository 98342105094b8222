// Icons of ours for the system symbol names the screens use, drawn with QPainter at any size
// in the colour asked for. Every widget that shows a symbol carries its name in the property
// "symbol", so tests can assert which symbol a state shows.
//
//   Symbols::setSymbol(label, "checkmark.seal.fill", Theme::color(Tint::green), 16);
//   Symbols::setSymbol(button, "trash", Theme::color(Tint::red), 14);  // a QAbstractButton's icon
//   QLabel* mark = Symbols::label("info.circle", Theme::color(Tint::tertiary), 12, parent);
//   Symbols::paint(painter, rect, "cpu", colour);                        // inside paintEvent
//
// An unknown name draws a plain outlined circle and isKnown answers false for it; the registry
// (Symbols.cpp) is the one place a new symbol is added.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <vector>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace bramlet::Symbols {

inline constexpr const char* property = "symbol";

bool isKnown(const QString& name);
std::vector<QString> knownNames();

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
// `size` in points; the pixmap carries the device pixel ratio of the screen.
QPixmap pixmap(const QString& name, const QColor& color, int size);
QIcon icon(const QString& name, const QColor& color, int size);

// A QLabel gets the pixmap, a QAbstractButton the icon; both get the "symbol" property.
void setSymbol(QWidget* widget, const QString& name, const QColor& color, int size);
QLabel* label(const QString& name, const QColor& color, int size, QWidget* parent = nullptr);

} // namespace bramlet::Symbols
