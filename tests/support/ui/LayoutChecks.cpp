/*
 * Walks the widget tree under a root, keeps the parts that are shown, and compares their
 * rectangles in global coordinates, so that widgets with different parents can be measured against
 * each other. Whether a text fits is judged from font metrics or size hints, and whether it is in
 * view by intersecting it with its ancestors' rectangles. The public checks turn what they find
 * into readable lines through nameOf() and add(); an empty list means no fault was found.
 */
#include "tests/support/ui/LayoutChecks.hpp"

#include "app/ui/PillBadge.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace bramlet::test {

namespace {

constexpr std::size_t shownFaults = 20;

// Builds a name such as: QLabel title "Ready". The object name and the text are left out when
// empty, and a text of more than 48 characters is cut there and given an ellipsis.
std::string nameOf(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) {
        name += " " + widget.objectName().toStdString();
    }
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = label->text();
    } else if (const auto* badge = qobject_cast<const PillBadge*>(&widget)) {
        text = badge->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
    }
    if (!text.isEmpty()) {
        name += " \"" + text.left(48).toStdString() + (text.size() > 48 ? "…\"" : "\"");
    }
    return name;
}

// Caps the list: with 25 faults, the first 20 are kept, the 21st adds "(and more)", and the rest
// match neither branch because the size is then 21.
void add(std::vector<std::string>& faults, std::string fault) {
    if (faults.size() < shownFaults) {
        faults.push_back(std::move(fault));
    } else if (faults.size() == shownFaults) {
        faults.push_back("(and more)");
    }
}

std::vector<const QWidget*> shownParts(const QWidget& root) {
    std::vector<const QWidget*> parts{&root};
    for (const QWidget* child : root.findChildren<QWidget*>()) {
        // isVisibleTo() ignores whether root itself is on screen, so only parts hidden below root
        // drop out. Child windows have a place of their own on the desktop and are not part of
        // root's layout.
        if (child->isVisibleTo(&root) && !child->isWindow()) {
            parts.push_back(child);
        }
    }
    return parts;
}

// Icons and pixmaps count as content too, and a badge counts even when its text is empty.
bool isText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return !label->text().isEmpty() || !label->pixmap().isNull();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return !button->text().isEmpty() || !button->icon().isNull();
    }
    return qobject_cast<const PillBadge*>(&widget) != nullptr;
}

QRect globalRect(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

int lineWidth(const QFont& font, const QString& text) {
    // Rounded up so that a fraction of a pixel still claims room: an advance of 40.2 needs 41.
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// Whether the label's text needs more room than its contents rectangle.
bool labelTextFits(const QLabel& label) {
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(),
                                                     -label.margin(), -label.margin());
    const QFontMetrics metrics(label.font());
    if (label.wordWrap()) {
        // The height offered is practically unlimited, so the result tells how tall the text
        // becomes when wrapped at the room's width.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                 Qt::TextWordWrap | Qt::TextExpandTabs, label.text());
        return needed.width() <= room.width() && needed.height() <= room.height();
    }
    int width = 0;
    for (const QString& line : label.text().split(u'\n')) {
        width = std::max(width, lineWidth(label.font(), line));
    }
    // Two line breaks make three lines. One pixel of excess height is tolerated: three lines of 16
    // need 48 and pass in a room of 47.
    const int lines = static_cast<int>(label.text().count(u'\n')) + 1;
    return width <= room.width() && lines * metrics.height() <= room.height() + 1;
}

bool textFits(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text().isEmpty() || labelTextFits(*label);
    }
    if (const auto* badge = qobject_cast<const PillBadge*>(&widget)) {
        // A shortened badge passes as long as it ends in an ellipsis; one showing its whole text
        // must be at least as wide as its size hint.
        if (badge->shownText() != badge->text()) {
            return badge->shownText().endsWith(u'…');
        }
        return badge->width() >= badge->sizeHint().width();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->width() >= button->sizeHint().width() &&
               button->height() >= button->sizeHint().height();
    }
    return true;
}

// The part of the widget that an ancestor up to `root` cuts away, if any. A scroll area's
// viewport may hide what lies above or below it: that part is scrolled to, not cut.
bool isViewport(const QWidget& widget) {
    const auto* scroller = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return scroller != nullptr && scroller->viewport() == &widget;
}

// The part of the widget that its ancestors up to `root` leave shown; with `scrolled`, what a
// viewport and the parts around it hide above and below counts as shown.
QRect shownRect(const QWidget& widget, const QWidget& root, bool scrolled) {
    const QRect whole = globalRect(widget);
    QRect shown = whole;
    bool pastViewport = false;
    for (const QWidget* ancestor = widget.parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        // Stays true for every ancestor above the viewport as well. Ancestors between the widget
        // and the viewport are met first and still cut in all directions.
        pastViewport = pastViewport || isViewport(*ancestor);
        QRect area = globalRect(*ancestor);
        if (scrolled && pastViewport) {
            // Stretches the area to the widget's own height, so only its sides can cut. A line at
            // y 500 to 520 in a viewport that ends at 300 keeps its full height but still loses
            // what sticks out to the left or right.
            area.setTop(whole.top());
            area.setBottom(whole.bottom());
        }
        shown = shown.intersected(area);
        if (ancestor == &root) {
            break;
        }
    }
    return shown;
}

// True when an ancestor cuts away any side, apart from what vertical scrolling could bring back
// into view.
bool clippedBelow(const QWidget& widget, const QWidget& root) {
    return shownRect(widget, root, true) != globalRect(widget);
}

bool isAncestor(const QWidget& ancestor, const QWidget& widget) {
    for (const QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (up == &ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> partsOutside(const QWidget& column, const QWidget& root) {
    std::vector<std::string> faults;
    const QRect bounds = globalRect(column);
    for (const QWidget* part : shownParts(root)) {
        const QRect rect = globalRect(*part);
        if (rect.left() < bounds.left() || rect.right() > bounds.right()) {
            // Positions are relative to the column, and the right edge gets one added because
            // QRect::right() is the last pixel inside. For a column at 100 that is 300 wide, a
            // part at 90 that is 320 wide reads "spans x -10..310".
            add(faults, nameOf(*part) + " spans x " + std::to_string(rect.left() - bounds.left()) +
                            ".." + std::to_string(rect.right() + 1 - bounds.left()) +
                            " of a column " + std::to_string(bounds.width()) + " wide");
        }
    }
    return faults;
}

std::vector<std::string> cutTexts(const QWidget& root) {
    std::vector<std::string> faults;
    for (const QWidget* part : shownParts(root)) {
        if (!isText(*part)) {
            continue;
        }
        // Clipping is tested only when the text fits, so a part adds at most one fault. The root
        // is exempt: the walk up from its parent would never meet it and would run on to the
        // top-level window.
        if (!textFits(*part)) {
            add(faults, nameOf(*part) + " is cut at " + std::to_string(part->width()) + " × " +
                            std::to_string(part->height()));
        } else if (part != &root && clippedBelow(*part, root)) {
            add(faults, nameOf(*part) + " is clipped by its parents");
        }
    }
    return faults;
}

std::vector<std::string> overlappingTexts(const QWidget& root) {
    std::vector<std::string> faults;
    std::vector<const QWidget*> texts;
    for (const QWidget* part : shownParts(root)) {
        if (isText(*part) && !part->size().isEmpty()) {
            texts.push_back(part);
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            // A text inside another one, such as a label placed in a button, covers it by design.
            if (isAncestor(*texts[i], *texts[j]) || isAncestor(*texts[j], *texts[i])) {
                continue;
            }
            // Only what is in view counts here, so scrolling is not forgiven: a line scrolled out
            // of its list has an empty rectangle and overlaps nothing.
            const QRect both =
                shownRect(*texts[i], root, false).intersected(shownRect(*texts[j], root, false));
            if (!both.isEmpty()) {
                add(faults, nameOf(*texts[i]) + " overlaps " + nameOf(*texts[j]));
            }
        }
    }
    return faults;
}

} // namespace bramlet::test
