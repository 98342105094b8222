/*
 * Sizes a button from its title, margins and icon, never wider than the style's own hint and
 * always at the style's height.
 */
#include "app/ui/CompactButton.hpp"

#include <QStyle>

namespace bramlet {

QSize CompactButton::sizeHint() const {
    const QSize natural = QPushButton::sizeHint();
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // TextShowMnemonic keeps a shortcut's ampersand out of the measured width.
    int width = fontMetrics().size(Qt::TextShowMnemonic, text()).width() + 2 * margin + 4;
    if (!icon().isNull()) {
        width += iconSize().width() + 4;
    }
    return {std::min(natural.width(), width), natural.height()};
}

} // namespace bramlet
