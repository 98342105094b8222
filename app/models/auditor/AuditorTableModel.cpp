/*
 * Presents the view model's visible list to a Qt table view. The model holds indices, and pluginAt
 * turns a row into a record of the view model's list whenever a cell, an id or a row is looked up.
 * Changes reach the table through reload, which must run after the list, search, chip or sort
 * order changes. The view model is held by reference and has to outlive this object.
 */
#include "app/models/auditor/AuditorTableModel.hpp"

#include "app/models/ScreenText.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include <QStringList>

namespace bramlet {

using vessik::AuditedPlugin;

namespace {

QString displayText(const AuditedPlugin& plugin, AuditColumn column) {
    switch (column) {
    case AuditColumn::plugin:
        return QString::fromStdString(plugin.name);
    case AuditColumn::vendor:
        return QString::fromStdString(plugin.vendorName);
    case AuditColumn::version:
        return AuditCells::version(plugin.version);
    // The same texts that formatsRole returns as a list, joined here into one string for plain
    // display.
    case AuditColumn::formats: {
        QStringList formats;
        for (vessik::PlugInFormat format : plugin.formats) {
            formats << verbatim(vessik::textValue(format));
        }
        return formats.join(", ");
    }
    case AuditColumn::architecture:
        return verbatim(vessik::textValue(plugin.architecture));
    case AuditColumn::added:
        return AuditCells::date(plugin.dateAdded);
    case AuditColumn::modified:
        return AuditCells::date(plugin.dateModified);
    case AuditColumn::size:
        // Size leaves the switch for the return below, which also gives the function a result on
        // every path.
        break;
    }
    return AuditCells::sizeCell(plugin.totalSizeBytes);
}

Tint cellTint(const AuditedPlugin& plugin, AuditColumn column) {
    switch (column) {
    case AuditColumn::plugin:
    case AuditColumn::vendor:
        return Tint::primary;
    case AuditColumn::version:
        return AuditCells::versionTint(plugin.version);
    default:
        return Tint::secondary;
    }
}

} // namespace

AuditorTableModel::AuditorTableModel(const PluginAuditorViewModel& viewModel, QObject* parent)
    : QAbstractTableModel(parent), viewModel_(viewModel) {
    // Filled directly, without reset signals, because no view can be attached during construction.
    rows_ = viewModel_.visibleRows();
}

void AuditorTableModel::reload() {
    std::vector<std::size_t> rows = viewModel_.visibleRows();
    // Compares indices, not records. If the rows were 0 and 2 and still are, the table keeps its
    // shape, though the records behind them may have new contents, such as a signature status.
    if (rows == rows_) {
        // With no rows there is no last cell to name: index(-1, ...) would be invalid.
        if (!rows_.empty()) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
        return;
    }
    // Qt requires the row data to change between the begin and end calls, so that views drop their
    // old indexes before they read the new rows.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int AuditorTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no children, so Qt expects zero for a valid parent; the same holds for
    // columnCount.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AuditorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(auditColumns.size());
}

const AuditedPlugin* AuditorTableModel::pluginAt(int row) const {
    // The negative test comes first, as the cast would turn -1 into a huge unsigned number.
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return nullptr;
    }
    // The list may have been replaced since the last reload, which follows in the same turn.
    const std::size_t entry = rows_[static_cast<std::size_t>(row)];
    // The pointer leads into the view model's own list, so use it at once and do not keep it
    // across a change of that list.
    return entry < viewModel_.plugins().size() ? &viewModel_.plugins()[entry] : nullptr;
}

QVariant AuditorTableModel::data(const QModelIndex& index, int role) const {
    const AuditedPlugin* plugin = pluginAt(index.row());
    // An invalid index has row and column -1 and ends here with an empty value, as does a row
    // whose entry lies beyond the current list.
    if (plugin == nullptr || index.column() < 0 || index.column() >= columnCount()) {
        return {};
    }
    const AuditColumn column = auditColumns[static_cast<std::size_t>(index.column())].column;
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*plugin, column);
    case Qt::ToolTipRole:
        // The tooltip belongs to the plug-in column alone, while duplicateRole answers the same in
        // each column.
        if (column == AuditColumn::plugin && plugin->hasShadowingDuplicate) {
            return AuditCells::duplicateTooltip(plugin->duplicateWarning);
        }
        return {};
    case pluginIDRole:
        return QString::fromStdString(plugin->id);
    case subtitleRole:
        return plugin->bundleID ? QVariant(QString::fromStdString(*plugin->bundleID)) : QVariant();
    case formatsRole: {
        QStringList formats;
        for (vessik::PlugInFormat format : plugin->formats) {
            formats << verbatim(vessik::textValue(format));
        }
        return formats;
    }
    case architectureRole:
        // Enums travel as int, so a reader of this role or tintRole has to cast back to the enum.
        return static_cast<int>(plugin->architecture);
    case duplicateRole:
        return plugin->hasShadowingDuplicate;
    case tintRole:
        return static_cast<int>(cellTint(*plugin, column));
    default:
        return {};
    }
}

QVariant AuditorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers get an empty value, so the rows carry no numbers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    return AuditCells::columnTitle(auditColumns[static_cast<std::size_t>(section)].column);
}

std::optional<std::string> AuditorTableModel::pluginIDAt(int row) const {
    const AuditedPlugin* plugin = pluginAt(row);
    return plugin ? std::optional(plugin->id) : std::nullopt;
}

// A linear search through the shown rows. The result is a position in the sorted and filtered
// table, not an index into the view model's list, and holds until the next reload.
int AuditorTableModel::rowOf(const std::string& pluginID) const {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const AuditedPlugin* plugin = pluginAt(static_cast<int>(row));
        // A row without a record is skipped, so the search goes on to the rows after it.
        if (plugin && plugin->id == pluginID) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

} // namespace bramlet
