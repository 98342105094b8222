// The frame of a sheet over a window, as both screens' confirmations are built: a title row (a
// symbol in the title-2 size and a semibold title-3 title, 10 points apart), the body, and a
// button row of "Cancel" (Escape, rejects) and the prominent default button (Return, accepts),
// 14 points between the three, inset 20 points. The body is the caller's:
//
//   auto* sheet = new SheetDialog({.width = 480, .symbol = "shield.lefthalf.filled",
//                                  .symbolTint = Tint::accent, .confirmTitle = title,
//                                  .confirmRole = ScreenParts::ButtonRole::prominent}, parent);
//   sheet->body()->addWidget(checklist);
#pragma once

#include "app/models/Tint.hpp"
#include "app/ui/ScreenParts.hpp"

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace bramlet {

class SheetDialog : public QDialog {
    Q_OBJECT
public:
    struct Frame {
        int width = 480;
        QString symbol;
        Tint symbolTint = Tint::accent;
        QString confirmTitle;
        ScreenParts::ButtonRole confirmRole = ScreenParts::ButtonRole::prominent;
        // Space above the button row besides the rows' own.
        int buttonRowGap = 6;
    };

    SheetDialog(const Frame& frame, QWidget* parent);

    void setTitle(const QString& title);
    QLabel* titleLabel() const { return title_; }
    QVBoxLayout* body() const { return body_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

protected:
    // As tall as its content at its width: wrapping lines count all their lines.
    void showEvent(QShowEvent* event) override;

private:
    QLabel* title_;
    QVBoxLayout* body_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

} // namespace bramlet
