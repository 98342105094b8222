/*
 * Turns a batch preview and a few counts into the tiles, headlines, badges and rows of the
 * attention lists. The functions work from their arguments alone and keep no state. Fixed wording
 * goes through screenText, while names and sizes that arrive as finished text go through verbatim.
 * statTiles takes its skip summary ready-made from the inputs instead of calling skipSummaryText
 * itself.
 */
#include "app/models/batch/AttentionListsPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/batch/BatchReport.hpp"

#include <QStringList>

namespace bramlet::AttentionListsPresenter {

// Only counts above zero become parts: 3 and 2 give "3 up-to-date, 2 unchecked format skipped",
// while 0 and 2 give "2 unchecked format skipped". planCount matters only when both are zero,
// where 12 gives "12 scanned".
QString skipSummaryText(std::int64_t upToDateSkipCount, std::int64_t uncheckedFormatSkipCount,
                        std::size_t planCount) {
    QStringList parts;
    if (upToDateSkipCount >= 1) {
        parts << screenText("%1 up-to-date").arg(upToDateSkipCount);
    }
    if (uncheckedFormatSkipCount > 0) {
        parts << screenText("%1 unchecked format").arg(uncheckedFormatSkipCount);
    }
    if (parts.isEmpty()) {
        return screenText("%1 scanned").arg(static_cast<qulonglong>(planCount));
    }
    return screenText("%1 skipped").arg(parts.join(QStringLiteral(", ")));
}

std::array<Tile, 4> statTiles(const vessik::BatchPreview& preview, const TileInputs& inputs) {
    // The number, caption and tint of the third tile all derive from this one count, so they
    // cannot contradict each other.
    const auto flaggedCount = static_cast<qulonglong>(preview.flagged.size());
    // An install estimate below one byte shows a dash instead of a size. The red tint depends on
    // mayNotFit() alone, not on whether a size is shown.
    return {{
        {screenText("Ready to Install"),
         QString::number(static_cast<qulonglong>(inputs.installableCount)), inputs.skipSummary,
         std::nullopt},
        {screenText("Plugins to Verify"), QString::number(inputs.verifyCount),
         screenText("post-install on disk"), std::nullopt},
        {screenText("Needs Attention"), QString::number(flaggedCount),
         flaggedCount != 0 ? screenText("review required") : screenText("all clear"),
         flaggedCount != 0 ? std::optional(Tint::orange) : std::nullopt},
        {screenText("Disk Space"),
         preview.estimatedInstallBytes >= 1
             ? verbatim(vessik::formatGigabytes(preview.estimatedInstallBytes))
             : QStringLiteral("—"),
         screenText("%1 free").arg(verbatim(vessik::formatGigabytes(preview.freeDiskBytes))),
         preview.mayNotFit() ? std::optional(Tint::red) : std::nullopt},
    }};
}

QString flaggedHeadline(std::size_t flaggedCount) {
    return screenText("Needs Attention (%1)").arg(static_cast<qulonglong>(flaggedCount));
}

QString uninstallersHeadline() {
    return screenText("Possible Uninstallers Filtered");
}

PillContent flaggedBadge(const vessik::FlaggedItem& item) {
    return StatusPills::statusPill(item.isDowngrade ? vessik::PlanStatus::downgrade
                                                    : vessik::PlanStatus::flagged);
}

// Skipped uninstallers come first, in the preview's order, then the allowed names. Nothing is
// merged: a name present in both sources gets two rows.
std::vector<UninstallerRow> uninstallerRows(const vessik::BatchPreview& preview,
                                            const std::set<std::string>& allowedNames) {
    std::vector<UninstallerRow> rows;
    for (const auto& skipped : preview.skippedUninstallers) {
        // The row displays the label but carries allowName as its last field; the two may differ.
        // Allowed rows below use the same name for both.
        rows.push_back({false,
                        {screenText("Skipped"), Tint::secondary, std::nullopt},
                        verbatim(skipped.label),
                        screenText("Skipped because its name looks like an uninstaller."),
                        screenText("Allow & Rescan"),
                        skipped.allowName});
    }
    // The set keeps its names in ascending order already.
    for (const auto& name : allowedNames) {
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

} // namespace bramlet::AttentionListsPresenter
