/*
 * Draws a capsule-shaped button with a title and an optional count, and reports the size it needs.
 * setState() is the one entry for changes: it stores the state, mirrors it in properties, and asks
 * for a new layout and a repaint. sizeHint() and paintEvent() measure with the same fonts and
 * paddings and must be changed together, or the text no longer fits the capsule.
 */
#include "app/auditor/AuditorFilterChip.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/auditor/AuditorFilterChipRowPresenter.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace bramlet {

namespace {

constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 4;
constexpr int titleToCount = 4;

} // namespace

AuditorFilterChip::AuditorFilterChip(AuditFilter filter, QWidget* parent)
    : QAbstractButton(parent), filter_(filter) {
    setObjectName("filterChip");
    setProperty("filterId", verbatim(filter.id()));
    setText(AuditorFilterChipRowPresenter::title(filter));
    setCursor(Qt::PointingHandCursor);
}

// The weight depends on selected_, so selecting a chip can also change its width.
QFont AuditorFilterChip::titleFont() const {
    return TextStyles::font(TextStyle::caption, selected_ ? QFont::DemiBold : QFont::Normal);
}

QFont AuditorFilterChip::countFont() const {
    return TextStyles::font(TextStyle::caption2, std::nullopt, TextStyles::monospaced);
}

void AuditorFilterChip::setState(bool selected, std::optional<std::int64_t> count) {
    // Callers may pass the state on each refresh; an unchanged one costs neither a layout pass nor
    // a repaint.
    if (selected == selected_ && count == count_) {
        return;
    }
    selected_ = selected;
    count_ = count;
    setProperty("selected", selected);
    setProperty("count", static_cast<qlonglong>(count.value_or(-1)));
    // A heavier title or a longer count changes sizeHint(), which the layout reads again only
    // after this call.
    updateGeometry();
    update();
}

// With a title 40 pixels wide and a count of 12 the width is 40 + 4 + 12 + 2 * 10 = 76; without a
// count it is 60.
QSize AuditorFilterChip::sizeHint() const {
    int width = QFontMetrics(titleFont()).horizontalAdvance(text());
    if (count_) {
        width +=
            titleToCount + QFontMetrics(countFont()).horizontalAdvance(QString::number(*count_));
    }
    return {width + 2 * horizontalPadding,
            QFontMetrics(titleFont()).height() + 2 * verticalPadding};
}

void AuditorFilterChip::paintEvent(QPaintEvent*) {
    const AuditorFilterChipRowPresenter::Look look = AuditorFilterChipRowPresenter::look(selected_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // A radius of half the height turns the short sides into half circles.
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, Theme::color(look.fill, look.fillOpacity));

    QRect content = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter.setFont(titleFont());
    painter.setPen(Theme::color(look.title));
    const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(text());
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (count_) {
        // Moves the left edge past the title and the gap, the same sum that sizeHint() reserved.
        content.setLeft(content.left() + titleWidth + titleToCount);
        painter.setFont(countFont());
        painter.setPen(Theme::color(look.count, look.countOpacity));
        painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, QString::number(*count_));
    }
}

} // namespace bramlet
