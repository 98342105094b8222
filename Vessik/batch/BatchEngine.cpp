/*
 * Builds the batch preview from the dropped paths, in a fixed order. The inputs are standardized
 * and expanded, each gets a display name and a work item, and the scan fills one shared state with
 * plans, flags and identical skips. Inputs in conflict then lose their plans, and the size
 * estimate, findings and summary are worked out from the plans that are left. Log lines gather in
 * one BatchLog along the way and are moved into the preview as the last step.
 */
#include "Vessik/batch/BatchEngine.hpp"

#include "Vessik/archive/ArchiveScanner.hpp"
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/batch/BatchSummary.hpp"
#include "Vessik/batch/internal/InputScan.hpp"
#include "Vessik/inspection/CrossPlanConflicts.hpp"
#include "Vessik/inspection/PackageInspection.hpp"

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <thread>

namespace vessik::BatchEngine {
namespace fs = std::filesystem;

namespace {

// "2025-03-04 09:15" in the user's time zone.
std::string localMinuteStamp() {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local struct, so no other thread can overwrite it as it could
    // localtime's shared buffer.
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

bool isFlagged(const std::vector<FlaggedItem>& flagged, const std::string& name) {
    return std::any_of(flagged.begin(), flagged.end(),
                       [&](const FlaggedItem& item) { return item.name == name; });
}

// Flags every input whose plans share a bundle with another input's, and drops
// all their plans. An input that only skipped a copy of such a plan is flagged
// with the same reason.
void removeConflicts(ScanState& state) {
    const std::map<std::string, std::string> conflicts =
        PackageInspector::findCrossPlanConflicts(state.plans);
    if (conflicts.empty()) {
        return;
    }
    // The map orders names by their bytes, which puts "Zeta.pkg" before "alpha.pkg". Sorting a
    // copy without regard to case flags alpha first, and the stable sort keeps the map's order for
    // names that differ in case alone.
    std::vector<std::pair<std::string, std::string>> entries(conflicts.begin(), conflicts.end());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return Text::compareCaseInsensitive(a.first, b.first) < 0;
    });
    std::set<std::string> leaving;
    for (const auto& [name, reason] : entries) {
        leaving.insert(name);
        // An input that was flagged earlier keeps its first reason and gets no second entry, but
        // its plans still leave.
        if (!isFlagged(state.flagged, name)) {
            state.flagged.push_back({.name = name, .reason = reason, .isDowngrade = false});
        }
    }
    // A flagged skipper may own plans that later inputs skipped in turn, so repeat until no
    // skipped input is left whose plan went away.
    std::map<std::string, std::string> reasons(conflicts.begin(), conflicts.end());
    // Suppose A is in conflict, B skipped a copy of A's plan and C skipped a copy of one of B's. B
    // takes A's reason and is entered in `reasons`, which makes it an owner that C's skip can
    // find. The loop ends because a pass that grows adds a new name to `leaving`, and names in
    // there are passed over.
    for (bool grew = true; grew;) {
        grew = false;
        for (const IdenticalSkip& skip : state.skips) {
            const auto owner = reasons.find(skip.ownerName);
            if (owner == reasons.end() || leaving.contains(skip.inputName) ||
                isFlagged(state.flagged, skip.inputName)) {
                continue;
            }
            const std::string reason = owner->second;
            leaving.insert(skip.inputName);
            reasons.emplace(skip.inputName, reason);
            state.flagged.push_back(
                {.name = skip.inputName, .reason = reason, .isDowngrade = false});
            grew = true;
        }
    }
    // Plans are matched by input name, so an input's plans without a conflict go too; the
    // remaining plans keep their order.
    std::erase_if(state.plans,
                  [&](const InstallPlan& plan) { return leaving.contains(plan.sourceItemName); });
}

unsigned defaultWorkerCount() {
    // hardware_concurrency may return 0 when the number of cores is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::int64_t freeSpaceOfStartupDisk() {
    // The scan is already finished when this runs, so a failed query must not throw its result
    // away.
    try {
        return Platform::availableCapacity(Platform::macPath("/"));
    } catch (const std::exception&) {
        return 0; // reads as "may not fit", which is the safe answer
    }
}

} // namespace

BatchPreview buildPreview(const std::vector<fs::path>& inputs,
                          const std::set<std::string>& allowNames,
                          const std::set<PlugInFormat>& enabledFormats, ArchiveSession& session,
                          const LogCallback& callback, unsigned workers) {
    BatchLog log(callback);
    BatchPreview preview;
    preview.inputURLs = ArchiveScanner::standardizedInputs(inputs);
    if (preview.inputURLs.empty()) {
        throw PluginProblem("Drop one or more installers or choose a folder.");
    }
    // The sink points into `log`, which is declared first and therefore outlives the context.
    ArchiveScanner::ScanContext context(allowNames, log.sink());
    const std::vector<fs::path> expanded = ArchiveScanner::expandInputs(preview.inputURLs, context);
    // Counts the inputs after expansion: one dropped folder that expands to 12 inputs gives 12
    // here, while inputURLs holds 1.
    preview.inputCount = static_cast<std::int64_t>(expanded.size());
    preview.unhandledItems = context.unhandled;
    if (!preview.unhandledItems.empty()) {
        appendLog("Not handled — " +
                      Text::maskedControls(TextLines::joined(preview.unhandledItems, ", ")),
                  log);
    }
    const std::string dropped = preview.inputURLs.size() == 1
                                    ? preview.inputURLs.front().string()
                                    : std::to_string(preview.inputURLs.size()) + " dropped items";
    // The line feed that opens the paragraph is added outside maskedControls, which would turn it
    // into "?"; one inside a path is still masked.
    appendLog("\n" + localMinuteStamp() + "   " + Text::maskedControls(dropped) + "   " +
                  std::to_string(expanded.size()) + " input(s)",
              log);
    const fs::path planFolder = session.makeTemporaryDirectory("plugin-plan-");

    // Names and expanded inputs share their indexes, so names[i] belongs to expanded[i].
    const std::vector<std::string> names = displayNames(expanded);
    std::vector<std::unique_ptr<InputWork>> works;
    works.reserve(expanded.size());
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        works.push_back(std::make_unique<InputWork>(expanded[i], names[i]));
    }
    ScanState state;
    // Worker threads, if there are any, are joined before this returns, so `state` can be read
    // below without a lock.
    scanInputs(works,
               {.context = context, .enabledFormats = enabledFormats, .planFolder = planFolder},
               state, session, log, workers == 0 ? defaultWorkerCount() : workers);
    context.skippedUninstallers.insert(context.skippedUninstallers.end(),
                                       state.skippedUninstallers.begin(),
                                       state.skippedUninstallers.end());

    // Must come before the estimate, the findings and the summary, which would otherwise count
    // plans that are about to be dropped.
    removeConflicts(state);
    preview.plans = std::move(state.plans);
    preview.flagged = std::move(state.flagged);
    for (const InstallPlan& plan : preview.plans) {
        // The sum stops at the type's limit instead of overflowing.
        preview.estimatedInstallBytes =
            saturatingAdd(preview.estimatedInstallBytes, plan.estimatedSizeBytes);
    }
    preview.freeDiskBytes = freeSpaceOfStartupDisk();
    preview.outstandingFindings =
        PackageInspector::outstandingFindings(preview.plans, preview.plans);
    preview.skippedUninstallers = context.skippedUninstallers;
    // The summary reads the preview's plans, flags, sizes, findings and uninstallers, so those are
    // set first.
    for (const std::string& line : summaryLines(preview)) {
        appendLog(line, log);
    }
    preview.scannedAt = Date::now();
    // Moves the lines out of the log, so nothing may be logged after this point if it is to appear
    // in the preview.
    preview.logLines = log.takeLines();
    return preview;
}

BatchPreview buildPreview(const fs::path& input, const std::set<std::string>& allowNames,
                          const std::set<PlugInFormat>& enabledFormats, ArchiveSession& session,
                          const LogCallback& log, unsigned workers) {
    return buildPreview(std::vector<fs::path>{input}, allowNames, enabledFormats, session, log,
                        workers);
}

} // namespace vessik::BatchEngine
