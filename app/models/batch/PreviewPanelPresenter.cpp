/*
 * Turns a batch preview and a few flags into the ordered blocks of a panel, along with a count and
 * the texts of two notices and one line. These are free functions that keep nothing between calls,
 * so they can be called in any order. Only plain values are returned; no widget is touched here.
 */
#include "app/models/batch/PreviewPanelPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"

#include <set>
#include <string>

namespace bramlet::PreviewPanelPresenter {

// The order of the showIf calls is the order on screen, and the tiles are added unconditionally,
// so the list is never empty. With isInstalling set, one plan and nothing else to report, the
// result is summaryTiles, installProgress, installQueue.
std::vector<Block> blocks(const vessik::BatchPreview& preview, const PanelInputs& inputs) {
    std::vector<Block> shown{Block::summaryTiles};
    const auto showIf = [&](bool condition, Block block) {
        if (condition) {
            shown.push_back(block);
        }
    };
    showIf(inputs.isInstalling, Block::installProgress);
    showIf(inputs.hasSummary, Block::runSummary);
    // This follows the caller's flag while flaggedSection follows the preview's own list, so
    // either can appear without the other.
    showIf(inputs.hasUnresolvedFlags, Block::flaggedNotice);
    showIf(preview.mayNotFit(), Block::lowDiskWarning);
    showIf(!preview.plans.empty(), Block::installQueue);
    showIf(!preview.flagged.empty(), Block::flaggedSection);
    // Names already allowed keep this section on screen even when the preview has no skipped
    // uninstaller left.
    showIf(!preview.skippedUninstallers.empty() || inputs.hasAllowedNames,
           Block::uninstallerSection);
    showIf(!preview.outstandingFindings.empty(), Block::findingsSection);
    showIf(!preview.unhandledItems.empty(), Block::notHandled);
    return shown;
}

std::int64_t verifyCount(const std::vector<vessik::InstallPlan>& installablePlans) {
    std::set<std::string> paths;
    for (const auto& plan : installablePlans) {
        for (const auto& bundle : plan.bundles) {
            // An unset choice counts as selected; only an explicit false leaves the bundle out.
            if (bundle.selected.value_or(true)) {
                // The set merges repeats across plans: "/P/Synth.vst3" and "/p/synth.vst3" count
                // as 1.
                paths.insert(vessik::Text::lowercased(bundle.path));
            }
        }
    }
    return static_cast<std::int64_t>(paths.size());
}

Notice flaggedNotice() {
    return {Tint::orange, "exclamationmark.triangle.fill",
            screenText("Installation is blocked while flagged items remain. Resolve them, move "
                       "them out of the folder, or enable \"Skip Flagged\" above.")};
}

// The 2.0 GB is fixed wording, not a value taken from the preview, so it must be kept in step by
// hand with whatever margin mayNotFit applies.
Notice lowDiskWarning(const vessik::BatchPreview& preview) {
    return {Tint::red, "externaldrive.badge.exclamationmark",
            screenText("Low startup disk space — estimated install needs up to %1 plus 2.0 GB "
                       "spare, and %2 is free.")
                .arg(verbatim(vessik::formatGigabytes(preview.estimatedInstallBytes)),
                     verbatim(vessik::formatGigabytes(preview.freeDiskBytes)))};
}

QString notHandledText(const std::vector<std::string>& unhandledItems) {
    return screenText("Not handled: %1")
        .arg(verbatim(vessik::TextLines::joined(unhandledItems, ", ")));
}

} // namespace bramlet::PreviewPanelPresenter
