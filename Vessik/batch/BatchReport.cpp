/*
 * Puts findings and batch results into plain text. A finding becomes one line, worded by its kind
 * and followed by its reason and next step. The report is gathered as a list of lines and joined
 * once at the end, so a missing preview or run log just leaves its lines out.
 */
#include "Vessik/batch/BatchReport.hpp"

#include "Vessik/base/Dates.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/inspection/InstallVerification.hpp"

#include <system_error>

namespace vessik::BatchEngine {
namespace fs = std::filesystem;

namespace {

std::string firstPart(const Finding& finding, bool willSkip) {
    const std::string name = finding.displayName();
    const std::string current = finding.currentVersion.value_or("unreadable version");
    switch (finding.kind) {
    case Finding::Kind::skipped:
        // With current 2.1, target 2.0 and willSkip set, this reads "<name> — 2.1 → 2.0 will be
        // skipped".
        return name + " — " + current + " → " + finding.targetVersion + " " +
               (willSkip ? "will be " : "") + "skipped";
    case Finding::Kind::review:
        return name + " — has " + current + ", package has " + finding.targetVersion +
               ", cannot tell which is newer";
    case Finding::Kind::unconfirmed:
        // Without a path there is no place to name a found version for, so the versions are left
        // out.
        if (!finding.path) {
            return name + " — not confirmed";
        }
        return name + " — expected " + finding.targetVersion + ", found " +
               PackageInspector::foundVersionText(*finding.path, finding.currentVersion) +
               ", not confirmed";
    }
    // A kind without a case above falls back to the bare name.
    return name;
}

} // namespace

std::string findingLine(const Finding& finding, bool willSkip) {
    return firstPart(finding, willSkip) + " | " + finding.reason + " " + finding.step;
}

std::vector<std::string> fileNames(const std::vector<fs::path>& urls) {
    std::vector<std::string> names;
    names.reserve(urls.size());
    for (const fs::path& url : urls) {
        names.emplace_back(PathText::lastPathComponent(url.string()));
    }
    return names;
}

std::string reportText(const std::optional<BatchPreview>& preview,
                       const std::vector<std::string>& runLog) {
    std::vector<std::string> lines;
    lines.push_back("Bramlet Batch Install Report — Generated " +
                    Text::mediumDateTime(Date::now().unixSeconds()));
    if (preview) {
        if (preview->inputURLs.size() == 1) {
            lines.push_back("Source: " + preview->inputURLs.front().string());
        } else {
            lines.push_back("Sources: " + TextLines::joined(fileNames(preview->inputURLs), ", "));
        }
        lines.push_back("Plans: " + std::to_string(preview->plans.size()) + " | Flagged: " +
                        std::to_string(preview->flagged.size()) + " | Skipped uninstallers: " +
                        std::to_string(preview->skippedUninstallers.size()));
    }
    lines.push_back(std::string(72, '-'));
    // The run log replaces the scan log and is not added to it; with neither, the report ends
    // after the rule.
    if (!runLog.empty()) {
        lines.insert(lines.end(), runLog.begin(), runLog.end());
    } else if (preview) {
        lines.insert(lines.end(), preview->logLines.begin(), preview->logLines.end());
    }
    // The empty last entry makes the join end in a line feed: "a" and "" give "a\n".
    lines.emplace_back();
    return TextLines::joined(lines, "\n");
}

} // namespace vessik::BatchEngine
