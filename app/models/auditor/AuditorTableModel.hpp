// The table's rows: the view model's visible list, one row per plug-in, eight columns. It keeps
// row indices into the view model's list, recomputed by reload() when the list, the search, the
// chip or the sort order changed; cells read the records in place.
#pragma once

#include "app/models/auditor/AuditorTableColumns.hpp"

#include <QAbstractTableModel>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace bramlet {

class PluginAuditorViewModel;

class AuditorTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Beyond the display text of each cell, what the cell views draw.
    enum Role {
        pluginIDRole = Qt::UserRole + 1, // QString: the plug-in's id
        subtitleRole,                    // QString: the bundle identifier under the vendor, or none
        formatsRole,                     // QStringList: the format texts in the plug-in's order
        architectureRole,                // int: vessik::BinaryArchitecture
        duplicateRole,                   // bool: hasShadowingDuplicate
        tintRole,                        // int: the Tint of the cell's text
    };

    explicit AuditorTableModel(const PluginAuditorViewModel& viewModel, QObject* parent = nullptr);

    // Takes the visible list afresh. Rows that stay the same rows only have their cells
    // refreshed, so the view keeps its scroll position and selection.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    std::optional<std::string> pluginIDAt(int row) const;
    // -1 when the plug-in is not shown.
    int rowOf(const std::string& pluginID) const;
    std::size_t shownCount() const { return rows_.size(); }

private:
    const vessik::AuditedPlugin* pluginAt(int row) const;

    const PluginAuditorViewModel& viewModel_;
    std::vector<std::size_t> rows_;
};

} // namespace bramlet
