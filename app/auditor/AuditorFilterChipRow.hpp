// The strip of filter chips: one capsule per filter in chip order, the active one filled with
// the accent colour, each with its count over all plug-ins.
#pragma once

#include "app/models/auditor/AuditFilter.hpp"

#include <QAbstractButton>
#include <QScrollArea>

#include <cstdint>
#include <optional>
#include <vector>

namespace bramlet {

class PluginAuditorViewModel;

// One chip; its "filterId" property is the filter's id, its "count" the number shown (-1: none).
class FilterChip final : public QAbstractButton {
    Q_OBJECT
public:
    FilterChip(AuditFilter filter, QWidget* parent);
    void setState(bool selected, std::optional<std::int64_t> count);
    const AuditFilter& filter() const { return filter_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QFont countFont() const;

    AuditFilter filter_;
    bool selected_ = false;
    std::optional<std::int64_t> count_;
};

class AuditorFilterChipRow final : public QScrollArea {
    Q_OBJECT
public:
    AuditorFilterChipRow(PluginAuditorViewModel& viewModel, QWidget* parent);
    void refresh();

private:
    PluginAuditorViewModel& viewModel_;
    std::vector<FilterChip*> chips_;
};

} // namespace bramlet
