#include "app/ui/WrappingLabel.hpp"

#include <QFontMetricsF>

#include <cmath>

namespace bramlet {

QSize WrappingLabel::sizeHint() const {
    // Without a limit of its own the label keeps the platform's balance of width and lines.
    if (!wordWrap() || maximumWidth() >= QWIDGETSIZE_MAX) {
        return QLabel::sizeHint();
    }
    const QMargins margins = contentsMargins();
    const int frame = margins.left() + margins.right() + 2 * margin();
    const int oneLine =
        static_cast<int>(std::ceil(QFontMetricsF(font()).size(Qt::TextExpandTabs, text()).width()));
    const int width = std::max(minimumWidth(), std::min(oneLine + frame, maximumWidth()));
    return {width, heightForWidth(width)};
}

int WrappingLabel::heightForWidth(int width) const {
    return QLabel::heightForWidth(wordWrap() ? std::min(width, maximumWidth()) : width);
}

} // namespace bramlet
