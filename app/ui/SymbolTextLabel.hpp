// A symbol label and a text label side by side; the text label is named "text".
#pragma once

#include "app/models/Tint.hpp"
#include "app/ui/TextStyle.hpp"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace bramlet {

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

} // namespace bramlet
