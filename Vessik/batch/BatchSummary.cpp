/*
 * Words the closing block of the scan log from a finished preview. Counts of installs and plugin
 * versions come first, then disk space, then one line for each flagged input, skipped uninstaller
 * and outstanding finding. Lines are indented by two spaces and the findings under their heading
 * by four.
 */
#include "Vessik/batch/BatchSummary.hpp"

#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/batch/BatchReport.hpp"

#include <algorithm>
#include <set>

namespace vessik::BatchEngine {
namespace {

// A bundle whose selection is unknown may still be installed, so it counts as an install.
std::int64_t countInstalls(const std::vector<InstallPlan>& plans) {
    return std::count_if(plans.begin(), plans.end(), [](const InstallPlan& plan) {
        // A plan counts once, whatever its number of bundles. Selections {false, false} give 0 and
        // {false, unknown} give 1; a plan without bundles needs its own test, since any_of is
        // false for an empty list.
        return plan.bundles.empty() ||
               std::any_of(plan.bundles.begin(), plan.bundles.end(),
                           [](const BundleTarget& bundle) { return bundle.selected != false; });
    });
}

std::size_t countVersionsToCheck(const std::vector<InstallPlan>& plans) {
    // Paths are compared in lower case and kept once, so two plans that write the same bundle add
    // one version to check. A plan without bundles adds none, so this count can be lower than the
    // installs.
    std::set<std::string> paths;
    for (const InstallPlan& plan : plans) {
        for (const BundleTarget& bundle : plan.bundles) {
            if (bundle.selected != false) {
                paths.insert(Text::lowercased(bundle.path));
            }
        }
    }
    return paths.size();
}

} // namespace

std::vector<std::string> summaryLines(const BatchPreview& preview) {
    std::vector<std::string> lines = {"\nSummary"};
    lines.push_back("  " + std::to_string(countInstalls(preview.plans)) +
                    " install(s) before skipping up-to-date items, " +
                    std::to_string(countVersionsToCheck(preview.plans)) +
                    " plugin version(s) to check, " + std::to_string(preview.flagged.size()) +
                    " file(s) needing attention");
    // A zero estimate means there is no size to report, so the line is left out.
    if (preview.estimatedInstallBytes >= 1) {
        lines.push_back("  Up to " + formatGigabytes(preview.estimatedInstallBytes) +
                        " to install, " + formatGigabytes(preview.freeDiskBytes) + " free");
    }
    if (preview.mayNotFit()) {
        lines.emplace_back("  WARNING — this may not fit on your startup disk.");
    }
    for (const FlaggedItem& item : preview.flagged) {
        lines.push_back("  Needs attention — " + Text::maskedControls(item.name) + ": " +
                        item.reason);
    }
    for (const SkippedUninstaller& skipped : preview.skippedUninstallers) {
        lines.push_back("  Skipped as a possible uninstaller — " +
                        Text::maskedControls(skipped.label));
    }
    if (!preview.outstandingFindings.empty()) {
        lines.push_back("  Not updated by these installers (" +
                        std::to_string(preview.outstandingFindings.size()) + " item(s)):");
        for (const Finding& finding : preview.outstandingFindings) {
            // Nothing is installed yet at this point, hence the "will be skipped" wording.
            lines.push_back("    " + findingLine(finding, true));
        }
    }
    return lines;
}

} // namespace vessik::BatchEngine
