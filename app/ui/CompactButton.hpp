// A push button as wide as its title and symbol need, without the style's minimum width for
// titled buttons, so a row of them fits a narrow window as the Mac's smaller controls do.
#pragma once

#include <QPushButton>

namespace bramlet {

class CompactButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace bramlet
