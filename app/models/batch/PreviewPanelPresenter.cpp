#include "app/models/batch/PreviewPanelPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/PluralText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/batch/BatchReport.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace bramlet::PreviewPanelPresenter {

std::vector<Block> blocks(const vessik::BatchPreview& preview, const PanelInputs& inputs) {
    std::vector<Block> shown{Block::summaryTiles};
    const auto showIf = [&](bool condition, Block block) {
        if (condition) {
            shown.push_back(block);
        }
    };
    showIf(inputs.isInstalling, Block::installProgress);
    showIf(inputs.hasSummary, Block::runSummary);
    showIf(inputs.hasUnresolvedFlags, Block::flaggedNotice);
    showIf(preview.mayNotFit(), Block::lowDiskWarning);
    showIf(!preview.plans.empty(), Block::installQueue);
    showIf(!preview.flagged.empty(), Block::flaggedSection);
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
            if (bundle.selected.value_or(true)) {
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

QString progressTitle(std::int64_t currentIndex, std::int64_t total) {
    return screenText("Installing %1 of %2…").arg(currentIndex).arg(total);
}

ProgressValue progressValue(std::int64_t currentIndex, std::int64_t total) {
    return {static_cast<double>(std::max<std::int64_t>(currentIndex - 1, 0)),
            static_cast<double>(std::max<std::int64_t>(total, 1))};
}

QString progressFootnote() {
    return screenText("Installers are never killed mid-flight. Click \"Stop After Current "
                      "Package\" to halt safely after this package finishes.");
}

RunSummaryLook runSummary(const vessik::PostInstallSummary& summary) {
    RunSummaryLook look;
    const bool hasWarnings =
        !summary.outstandingFindings.empty() || !summary.unconfirmedFindings.empty();
    const bool allDone = summary.completedCount == summary.totalPlanned;
    const std::string counts =
        std::to_string(summary.completedCount) + "/" + std::to_string(summary.totalPlanned);

    if (summary.errorMessage) {
        look.tone = Tint::orange;
        look.headline = verbatim("Incomplete — " + counts + " packages completed");
    } else if (summary.stoppedEarly) {
        look.tone = Tint::orange;
        look.headline = verbatim("Stopped as Requested — " + counts + " completed");
    } else {
        look.tone = allDone && !hasWarnings ? Tint::green : Tint::orange;
        look.headline =
            verbatim(std::string(hasWarnings ? "Completed with Warnings — " : "Completed — ") +
                     vessik::pluralized(summary.completedCount, "package") + ", " +
                     vessik::pluralized(summary.verifiedVersionCount, "version") + " verified");
    }
    const bool clean = !summary.errorMessage && !summary.stoppedEarly && allDone && !hasWarnings;
    look.symbol = clean ? "checkmark.seal.fill" : "exclamationmark.triangle.fill";

    if (summary.errorMessage) {
        look.errorText = verbatim(*summary.errorMessage);
    }
    if (summary.copiedAnyAU) {
        look.auNote = screenText("If a drag-copied AU does not show up immediately, rescan "
                                 "plugins in your DAW or restart your Mac.");
    }
    if (!summary.restartPackages.empty()) {
        look.restartText =
            screenText("Restart your Mac to finish: %1")
                .arg(verbatim(vessik::TextLines::joined(summary.restartPackages, ", ")));
    }
    for (const auto* findings : {&summary.outstandingFindings, &summary.unconfirmedFindings}) {
        for (const auto& finding : *findings) {
            look.warningBullets.push_back(findingBullet(finding));
        }
    }
    return look;
}

QString findingBullet(const vessik::Finding& finding) {
    return verbatim("• " + vessik::BatchEngine::findingLine(finding, false));
}

} // namespace bramlet::PreviewPanelPresenter
