// One filter chip: a capsule with the filter's title and its count, filled with the accent
// colour while its filter is the active one. Its "filterId" property is the filter's id, its
// "count" the number shown (-1: none).
#pragma once

#include "app/models/auditor/AuditFilter.hpp"

#include <QAbstractButton>

#include <cstdint>
#include <optional>

namespace bramlet {

class AuditorFilterChip final : public QAbstractButton {
    Q_OBJECT
public:
    AuditorFilterChip(AuditFilter filter, QWidget* parent);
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

} // namespace bramlet
