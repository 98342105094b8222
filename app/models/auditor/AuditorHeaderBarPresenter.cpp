/*
 * Turns the state of the list, the sort and the running jobs into the header bar's texts, symbols
 * and enabled flags. The functions keep no state: the caller passes the current values and has to
 * ask again when they change.
 */
#include "app/models/auditor/AuditorHeaderBarPresenter.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet::AuditorHeaderBarPresenter {

namespace PluginAuditor = vessik::PluginAuditor;

QString searchPrompt() {
    return screenText("Search name, vendor, or bundle ID…");
}

QString shownCount(std::size_t shown, std::size_t total) {
    return screenText("%1 of %2 plugins").arg(shown).arg(total);
}

QString sortMenuTitle(AuditSortOption current) {
    return screenText("Sort: %1").arg(sortItemTitle(current));
}

QString sortItemTitle(AuditSortOption option) {
    // The option texts are fixed texts of the screen: looked up like the others.
    return screenText(textValue(option).data());
}

QString sortItemSymbol(AuditSortOption option, AuditSortOption current) {
    return option == current ? QStringLiteral("checkmark") : QString();
}

QString directionSymbol(SortOrder order) {
    return order == SortOrder::forward ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
}

QString directionTooltip(SortOrder order) {
    return order == SortOrder::forward ? screenText("Ascending — click to reverse")
                                       : screenText("Descending — click to reverse");
}

QString verifyTitle(bool isVerifying, std::int64_t verified) {
    return isVerifying ? screenText("Verifying (%1)…").arg(verified)
                       : screenText("Verify Signatures");
}

bool verifyEnabled(bool isVerifying, std::size_t shown) {
    // One shown row is enough, even when it is already checked: verifyVisibleSignatures then finds
    // no target and returns without starting a run.
    return !isVerifying && shown > 0;
}

QString exportMenuTitle() {
    return screenText("Export Inventory");
}

QString exportItemTitle(PluginAuditor::ExportFormat format) {
    // Both values go in with one arg call, so a percent sign and digit inside the first would not
    // be taken for a placeholder.
    return screenText("Export as %1 (.%2)")
        .arg(verbatim(PluginAuditor::textValue(format)),
             verbatim(PluginAuditor::fileExtension(format)));
}

bool exportEnabled(std::size_t shown) {
    return shown > 0;
}

QString rescanTooltip() {
    return screenText("Rescan installed plugins");
}

bool rescanEnabled(bool isScanning) {
    return !isScanning;
}

} // namespace bramlet::AuditorHeaderBarPresenter
