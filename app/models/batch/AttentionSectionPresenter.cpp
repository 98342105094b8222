/*
 * Turns counts, flagged items, a batch preview and a finding into the headlines, pills and rows of
 * the attention sections. Each function builds its result from its arguments alone and keeps no
 * state. Fixed wording goes through screenText, while labels, names and finding lines that come
 * from the data go through verbatim.
 */
#include "app/models/batch/AttentionSectionPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/batch/BatchReport.hpp"

namespace bramlet::AttentionSectionPresenter {

QString flaggedHeadline(std::size_t flaggedCount) {
    // The cast settles which integer overload of QString::arg is called, whatever type std::size_t
    // is on the platform.
    return screenText("Needs Attention (%1)").arg(static_cast<qulonglong>(flaggedCount));
}

QString uninstallersHeadline() {
    return screenText("Possible Uninstallers Filtered");
}

PillContent flaggedBadge(const vessik::FlaggedItem& item) {
    return StatusPills::statusPill(item.isDowngrade ? vessik::PlanStatus::downgrade
                                                    : vessik::PlanStatus::flagged);
}

std::vector<UninstallerRow> uninstallerRows(const vessik::BatchPreview& preview,
                                            const std::set<std::string>& allowedNames) {
    std::vector<UninstallerRow> rows;
    for (const auto& skipped : preview.skippedUninstallers) {
        // The values fill UninstallerRow by position, so they must follow its field order. The row
        // shows the label but its button hands over allowName, the key for the allow list.
        rows.push_back({false,
                        {screenText("Skipped"), Tint::secondary, std::nullopt},
                        verbatim(skipped.label),
                        screenText("Skipped because its name looks like an uninstaller."),
                        screenText("Allow & Rescan"),
                        skipped.allowName});
    }
    // The set keeps its names in ascending order already.
    for (const auto& name : allowedNames) {
        // The view model's toggle removes a name it finds and adds one it doesn't, so this row's
        // button can hand over a name just as a skipped row's does. One skipped input and the
        // allowed names "a" and "b" give three rows: skipped, "a", "b".
        rows.push_back({true,
                        {screenText("Allowed"), Tint::blue, std::nullopt},
                        verbatim(name),
                        std::nullopt,
                        screenText("Remove Allow"),
                        name});
    }
    return rows;
}

QString findingsHeadline(std::size_t findingCount) {
    return screenText("Formats Left Unchecked by Installers (%1)")
        .arg(static_cast<qulonglong>(findingCount));
}

QString findingSectionLine(const vessik::Finding& finding) {
    return verbatim(vessik::BatchEngine::findingLine(finding, true));
}

} // namespace bramlet::AttentionSectionPresenter
