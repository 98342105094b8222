// Small pieces the screens are built of: labels in a text style and tint, a symbol beside a
// text, dividers, and cards (rounded panels with a fill and a border drawn inside their edge).
//
//   auto* title = ScreenParts::label(screenText("Install Queue"), TextStyle::headline);
//   auto* note = ScreenParts::symbolLabel("info.circle.fill", text, TextStyle::caption,
//                                         Tint::orange);
//   auto* card = new Card(Card::controlBackground(), parent);
//   auto* notice = new Card(Card::tinted(Tint::orange, 0.06, 0.22), parent);
#pragma once

#include "app/models/Tint.hpp"
#include "app/ui/TextStyle.hpp"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <optional>

class QLayout;
class QToolButton;

namespace bramlet {

class Card : public QFrame {
    Q_OBJECT
public:
    struct Look {
        std::optional<Tint> fill; // absent: the control background colour
        double fillOpacity = 1.0;
        std::optional<Tint> stroke; // absent: no border
        double strokeOpacity = 1.0;
        qreal radius = 8;
    };
    // The control background bordered by the primary colour at 8 %.
    static Look controlBackground();
    // A colour at a fill opacity, bordered by the same colour at a stroke opacity (0: none).
    static Look tinted(Tint tint, double fillOpacity, double strokeOpacity = 0);

    explicit Card(Look look, QWidget* parent = nullptr);
    void setLook(Look look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

// The label every screen text is shown in. When it wraps and has a maximum width, it wraps
// within that width: it asks for the width of its text on one line, up to the maximum, and
// counts its lines for a width of no more than the maximum. A plain wrapping QLabel placed
// centred in a column is measured for the column's whole width and then drawn narrower, so its
// lower lines were cut off.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
};

// A symbol label and a text label side by side; the text label is named "text".
class SymbolTextLabel : public QWidget {
    Q_OBJECT
public:
    SymbolTextLabel(const QString& symbol, const QString& text, TextStyle style,
                    Tint tint = Tint::primary, std::optional<QFont::Weight> weight = std::nullopt,
                    QWidget* parent = nullptr);
    // Points between the symbol and the text.
    void setSpacing(int spacing);
    void setSymbol(const QString& symbol);
    void setText(const QString& text);
    void setTint(Tint tint);
    QString text() const;
    QString symbol() const;
    QLabel* textLabel() const { return text_; }

private:
    QLabel* symbol_;
    QLabel* text_;
    Tint tint_;
    int symbolSize_;
};

// One line of text that loses its middle (or its end) when it has less room than it wants, so a
// long path keeps its start and its file name. text() is the shown text, fullText() the whole;
// while the text is shortened its tooltip is the whole text, unless the tooltip is set apart.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    // The label gives way down to this width, or to its whole text when that is narrower.
    void setReadableWidth(int width);
    // The tooltip says something else than the text (the header's summary lists paths).
    void setOwnToolTip(const QString& toolTip);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString shownLine() const;
    void elide();

    Qt::TextElideMode mode_;
    QString fullText_;
    int readableWidth_ = -1; // negative: three line heights
    bool ownToolTip_ = false;
};

// A push button as wide as its title and symbol need, without the style's minimum width for
// titled buttons, so a row of them fits a narrow window as the Mac's smaller controls do.
class CompactButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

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
