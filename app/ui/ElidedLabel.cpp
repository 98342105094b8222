#include "app/ui/ElidedLabel.hpp"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <cmath>

namespace bramlet {

namespace {

// The width a line of text takes, rounded up: the whole-pixel advance of the integer metrics can
// fall short of the drawn width by a fraction, and the text is then elided in a place that was
// laid out to hold it.
int textLineWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    // One line, never squeezed below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == fullText_ && !this->text().isEmpty()) {
        return;
    }
    fullText_ = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    return {textLineWidth(font(), shownLine()) + 2, QFontMetrics(font()).height()};
}

void ElidedLabel::setReadableWidth(int width) {
    readableWidth_ = width;
    updateGeometry();
}

void ElidedLabel::setOwnToolTip(const QString& toolTip) {
    ownToolTip_ = true;
    setToolTip(toolTip);
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const int readable = readableWidth_ < 0 ? 3 * metrics.height() : readableWidth_;
    return {std::min(textLineWidth(font(), shownLine()) + 2, readable), metrics.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

QString ElidedLabel::shownLine() const {
    return QString(fullText_).replace(u'\n', u' ');
}

void ElidedLabel::elide() {
    const QString shown = shownLine();
    const int room = std::max(0, width() - 2);
    const bool fits = textLineWidth(font(), shown) <= room;
    QLabel::setText(fits ? shown : QFontMetrics(font()).elidedText(shown, mode_, room));
    if (!ownToolTip_) {
        setToolTip(fits ? QString() : fullText_);
    }
}

} // namespace bramlet
