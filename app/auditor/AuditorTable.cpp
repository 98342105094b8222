/*
 * Shows the plug-in list as a table whose data, order and selection belong to the view model. The
 * model supplies texts and roles, CellDelegate paints them, and header clicks and row selections
 * are handed to the view model. In the other direction reloadRows() reloads the model, sets the
 * sort arrow and then restores the selection through showSelection(). The flag syncing_ separates
 * the two directions: while it is set, selection changes come from the table itself and are not
 * reported.
 */
#include "app/auditor/AuditorTable.hpp"

#include "app/models/StatusPills.hpp"
#include "app/models/auditor/AuditorTableColumns.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/ui/PillPainter.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextStyle.hpp"
#include "app/ui/Theme.hpp"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace bramlet {

namespace {

constexpr int cellPadding = 6;

// Draws the cells; the texts come from the model, which takes them from the presenters.
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Works in two passes: the style draws the background, the alternating colour and the
    // selection, then the switch draws the column's content over it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The option is const, and initStyleOption() has to fill in the index's data, so the style
        // gets a copy.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // Otherwise the style would draw the display text too, beneath the one painted below.
        background.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter,
                                            option.widget);

        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const auto textColour = [&](Tint tint) {
            return selected ? option.palette.color(QPalette::HighlightedText) : Theme::color(tint);
        };
        // On the selection's colour a pill keeps its shape but takes the selection's text colour.
        const auto pillLook = [&](PillLook look) {
            if (selected) {
                look.foreground = option.palette.color(QPalette::HighlightedText);
                look.fill = look.foreground;
                look.fill.setAlphaF(0.2f);
                look.stroke = QColor();
            }
            return look;
        };
        const QRect area = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
        // The model's column number is used directly as an index, so the model must present its
        // columns in the order of auditColumns.
        const auto column = auditColumns[static_cast<std::size_t>(index.column())].column;
        const QString text = index.data(Qt::DisplayRole).toString();
        // Used by the version, date and size cells; the other columns choose their colours in
        // their own case.
        const auto tint = static_cast<Tint>(index.data(AuditorTableModel::tintRole).toInt());
        painter->save();
        // Pills are not shortened, so the clip keeps a long row of them out of the next column.
        // The restore() at the end removes it again.
        painter->setClipRect(option.rect);
        switch (column) {
        case AuditColumn::plugin: {
            const QFont font = TextStyles::font(TextStyle::callout, QFont::Medium);
            painter->setFont(font);
            painter->setPen(textColour(Tint::primary));
            const bool duplicate = index.data(AuditorTableModel::duplicateRole).toBool();
            // Reserves 12 pixels for the symbol and 6 for the gap. In a 200 pixel cell the area is
            // 188 wide, and the name of a duplicate is elided at 170.
            const int mark = duplicate ? 12 + 6 : 0;
            const QString shown =
                QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width() - mark);
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, shown);
            if (duplicate) {
                // Measures the elided text, not the full one, so the symbol follows directly on
                // what is visible.
                const int x = area.left() + QFontMetrics(font).horizontalAdvance(shown) + 6;
                Symbols::paint(*painter, QRectF(x, area.center().y() - 6, 12, 12),
                               "exclamationmark.triangle.fill", Theme::color(Tint::orange));
            }
            break;
        }
        case AuditColumn::vendor: {
            const QFont vendorFont = TextStyles::font(TextStyle::callout);
            const QFont idFont = TextStyles::font(TextStyle::caption2);
            const QString subtitle = index.data(AuditorTableModel::subtitleRole).toString();
            const int vendorHeight = QFontMetrics(vendorFont).height();
            // The extra pixel is the gap between the two lines; without a subtitle there is no
            // second line to make room for.
            const int idHeight = subtitle.isEmpty() ? 0 : QFontMetrics(idFont).height() + 1;
            // A vendor without a bundle identifier is centred on the row as the other cells'
            // texts are, on the same line as the plug-in's name.
            QRect line = subtitle.isEmpty()
                             ? area
                             : QRect(area.left(), area.center().y() - (vendorHeight + idHeight) / 2,
                                     area.width(), vendorHeight);
            painter->setFont(vendorFont);
            painter->setPen(textColour(Tint::primary));
            painter->drawText(
                line, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(vendorFont).elidedText(text, Qt::ElideRight, line.width()));
            if (!subtitle.isEmpty()) {
                // QRect::bottom() is the last row inside the rectangle, so adding 2 leaves one row
                // free: a line from 2 to 17 puts the next one at 19.
                line = QRect(line.left(), line.bottom() + 2, line.width(), idHeight);
                painter->setFont(idFont);
                painter->setPen(textColour(Tint::secondary));
                painter->drawText(
                    line, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(idFont).elidedText(subtitle, Qt::ElideRight, line.width()));
            }
            break;
        }
        case AuditColumn::version:
            painter->setFont(
                TextStyles::font(TextStyle::callout, std::nullopt, TextStyles::monospaced));
            painter->setPen(textColour(tint));
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text);
            break;
        case AuditColumn::formats: {
            const PillLook look = pillLook(PillLook::tag());
            qreal x = area.left();
            for (const QString& format :
                 index.data(AuditorTableModel::formatsRole).toStringList()) {
                const QSizeF size = pillSize(look, format);
                paintPill(*painter, QPointF(x, area.center().y() - size.height() / 2), look,
                          format);
                // Places the pills from left to right, 4 pixels apart: after one 40 wide the next
                // starts 44 further on.
                x += size.width() + 4;
            }
            break;
        }
        case AuditColumn::architecture: {
            // The role carries the architecture as an int, so the cast here must match the enum
            // the model stored.
            const PillContent pill =
                StatusPills::architecturePill(static_cast<vessik::BinaryArchitecture>(
                    index.data(AuditorTableModel::architectureRole).toInt()));
            const PillLook look = pillLook(PillLook::tinted(Theme::color(pill.tint)));
            const QString symbol = pill.symbol.value_or(QString());
            const QSizeF size = pillSize(look, pill.text, symbol);
            paintPill(*painter, QPointF(area.left(), area.center().y() - size.height() / 2), look,
                      pill.text, symbol);
            break;
        }
        case AuditColumn::added:
        case AuditColumn::modified:
        case AuditColumn::size:
            painter->setFont(
                TextStyles::font(TextStyle::caption, std::nullopt, TextStyles::monospaced));
            painter->setPen(textColour(tint));
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text);
            break;
        }
        painter->restore();
    }
};

} // namespace

// setModel() has to come first: the header has no sections to size and the view no selection model
// to connect to before it. The selection connection belongs to that selection model, so setting
// another model later would need it made anew.
AuditorTable::AuditorTable(PluginAuditorViewModel& viewModel, QWidget* parent)
    : QTableView(parent), viewModel_(viewModel), model_(viewModel) {
    setObjectName("pluginTable");
    setModel(&model_);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows of 34 pixels leave room for the two lines of a vendor cell and spare the view
    // from measuring contents.
    verticalHeader()->setDefaultSectionSize(34);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(50);
    for (std::size_t i = 0; i < auditColumns.size(); ++i) {
        const AuditColumnSpec& spec = auditColumns[i];
        const int section = static_cast<int>(i);
        // The initial widths are set before sectionResized is connected, so the limits below act
        // only on later changes.
        header->resizeSection(section, spec.idealWidth);
        // The columns without a limit share the room that is left.
        header->setSectionResizeMode(section, spec.maximumWidth ? QHeaderView::Interactive
                                                                : QHeaderView::Stretch);
    }
    // A column dragged wider or narrower than its limits stops at them.
    connect(header, &QHeaderView::sectionResized, this, [header](int section, int, int size) {
        const AuditColumnSpec& spec = auditColumns[static_cast<std::size_t>(section)];
        // With limits of 80 and 200, a drag to 260 is set back to 200. That call emits the signal
        // again, but 200 is within the limits, so it ends there.
        const int limited =
            std::clamp(size, spec.minimumWidth, spec.maximumWidth.value_or(QWIDGETSIZE_MAX));
        // Stretched sections are left alone, because the header computes their widths itself.
        if (limited != size && header->sectionResizeMode(section) == QHeaderView::Interactive) {
            header->resizeSection(section, limited);
        }
    });
    // The header moves its arrow on a click by itself. A column with a sort key passes the choice
    // to the view model; one without must have the arrow put back.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& key = auditColumns[static_cast<std::size_t>(section)].sortKey;
        if (key) {
            viewModel_.sortByColumn(*key);
        } else {
            reloadRows(); // the indicator goes back to the column that sorts
        }
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionWasChanged(); });
}

// Has to run after the view model's visible list or sort order changes. The order of steps
// matters: the selection is looked up by row, and rows are known only after the reload.
void AuditorTable::reloadRows() {
    // Selection changes during the reload are side effects; reporting them would overwrite the
    // plug-in chosen in the view model.
    syncing_ = true;
    model_.reload();
    syncing_ = false;
    const auto& order = viewModel_.sortOrder();
    // Without a sort order the section -1 leaves no column marked. Otherwise the first entry
    // decides, as the header can show one arrow only.
    if (order.empty()) {
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    } else {
        // Moves the arrow and nothing else: the view's own sorting is not switched on, so the rows
        // keep the view model's order.
        horizontalHeader()->setSortIndicator(
            columnOfSortKey(order.front().key),
            order.front().order == SortOrder::forward ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    showSelection();
}

// Brings the table's selection in line with the view model's id, in this direction only. A
// negative row stands for no selection, and clears whatever the table still marks.
void AuditorTable::showSelection() {
    const std::optional<std::string>& selected = viewModel_.selectedPluginID();
    const int row = selected ? model_.rowOf(*selected) : -1;
    const int current = selectionModel()->selectedRows().isEmpty()
                            ? -1
                            : selectionModel()->selectedRows().front().row();
    // Covers the case of -1 on both sides too. Leaving here avoids selecting the row again, which
    // could scroll the table.
    if (row == current) {
        return;
    }
    // syncing_ is a plain flag, not a counter, so reloadRows() lowers it before calling this
    // method, which raises it for itself.
    syncing_ = true;
    if (row < 0) {
        selectionModel()->clearSelection();
    } else {
        selectRow(row);
    }
    syncing_ = false;
}

// Reports a selection made by the user. An empty selection is passed on as no id, which deselects
// the plug-in in the view model.
void AuditorTable::selectionWasChanged() {
    if (syncing_) {
        return;
    }
    const QModelIndexList selected = selectionModel()->selectedRows();
    viewModel_.select(selected.isEmpty() ? std::nullopt
                                         : model_.pluginIDAt(selected.front().row()));
}

} // namespace bramlet
