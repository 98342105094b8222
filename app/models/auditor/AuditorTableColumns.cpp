/*
 * Turns optional dates, versions and byte counts into cell texts, with a dash for what is absent,
 * and looks up columns in the auditColumns table. The table model calls these functions for its
 * cells and headers.
 */
#include "app/models/auditor/AuditorTableColumns.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/Text.hpp"

namespace bramlet {

int columnOfSortKey(AuditSortKey key) {
    for (std::size_t i = 0; i < auditColumns.size(); ++i) {
        // A column without a sort key holds an empty optional, which equals no key, so Formats is
        // passed over. For the vendor key the loop returns 1.
        if (auditColumns[i].sortKey == key) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

namespace AuditCells {

QString columnTitle(AuditColumn column) {
    // The enumerator's value serves as the array index, so auditColumns must list its entries in
    // the order of AuditColumn.
    return screenText(auditColumns[static_cast<std::size_t>(column)].title);
}

QString dash() {
    return QStringLiteral("—");
}

QString version(const std::optional<std::string>& version) {
    return version ? QString::fromStdString(*version) : dash();
}

Tint versionTint(const std::optional<std::string>& version) {
    return version ? Tint::primary : Tint::secondary;
}

QString date(const std::optional<vessik::Date>& date) {
    if (!date) {
        return dash();
    }
    return QString::fromStdString(vessik::Text::mediumRelativeDate(date->unixSeconds()));
}

std::optional<QString> size(std::int64_t bytes) {
    // Zero and negative counts both give no text, which sizeCell turns into the dash.
    if (bytes < 1) {
        return std::nullopt;
    }
    return QString::fromStdString(vessik::formatFileSize(bytes));
}

QString sizeCell(std::int64_t bytes) {
    return size(bytes).value_or(dash());
}

QString duplicateTooltip(const std::optional<std::string>& warning) {
    return warning ? QString::fromStdString(*warning)
                   : screenText("Duplicate installation detected");
}

} // namespace AuditCells
} // namespace bramlet
