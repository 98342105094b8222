#include "Vessik/batch/BatchEngine.hpp"

#include "Vessik/archive/ArchiveScanner.hpp"
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/batch/BatchSummary.hpp"
#include "Vessik/inspection/CrossPlanConflicts.hpp"
#include "Vessik/inspection/LooseBundleInspector.hpp"
#include "Vessik/inspection/PackageInspection.hpp"
#include "Vessik/inspection/TrustInspector.hpp"

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>

namespace vessik::BatchEngine {
namespace fs = std::filesystem;

namespace {

// "2025-03-04 09:15" in the user's time zone.
std::string localMinuteStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

// A candidate skipped as identical to a plan of an earlier input: if that plan
// later leaves the preview, the skipped input must not silently vanish with it.
struct IdenticalSkip {
    std::string inputName;
    std::string ownerName;
};

struct ScanState {
    std::map<std::string, std::string> seen; // fingerprint → owning input's display name
    std::vector<InstallPlan> plans;
    std::vector<FlaggedItem> flagged;
    std::vector<IdenticalSkip> skips;
};

InstallPlan newPlan(const std::string& inputName, const ArchiveScanner::Candidate& candidate,
                    std::string fingerprint) {
    return InstallPlan{.id = Uuid::random(),
                       .sourceItemName = inputName,
                       .packagePath = candidate.path.string(),
                       .label = candidate.displayPath,
                       .fingerprintHex = std::move(fingerprint)};
}

bool hasFingerprint(const std::vector<InstallPlan>& plans, const std::string& fingerprint) {
    return std::any_of(plans.begin(), plans.end(),
                       [&](const InstallPlan& plan) { return plan.fingerprintHex == fingerprint; });
}

// Plans every candidate of one input; throws what expansion, hashing, trust or
// inspection throws, leaving the input's plans to be dropped by the caller.
std::vector<InstallPlan> planInput(const fs::path& input, const std::string& name,
                                   ArchiveSession& inputSession,
                                   ArchiveScanner::ScanContext& context, ScanState& state,
                                   const fs::path& planFolder,
                                   const std::set<PlugInFormat>& enabledFormats, BatchLog& log) {
    std::vector<InstallPlan> plans;
    std::vector<IdenticalSkip> skips;
    const auto candidates = ArchiveScanner::expandArchive(input, inputSession, context, 0, "");
    for (const ArchiveScanner::Candidate& candidate : candidates) {
        appendLog("\n" + candidate.displayPath, log);
        // The whole candidate is hashed before anything trusts or reads it.
        std::string fingerprint = Hashing::contentHash(candidate.path);
        const auto owner = state.seen.find(fingerprint);
        if (owner != state.seen.end() || hasFingerprint(plans, fingerprint)) {
            appendLog("  Skipping identical package.", log);
            if (owner != state.seen.end()) {
                skips.push_back({name, owner->second});
            }
            continue;
        }
        InstallPlan plan = newPlan(name, candidate, std::move(fingerprint));
        const std::optional<PlugInFormat> format = formatFromPath(candidate.path);
        if (!format) {
            plan.signer = TrustInspector::assessPackage(candidate.path);
            appendLog("  " + plan.signer, log);
            PackageInspector::inspectPackage(plan, planFolder, enabledFormats, log.sink());
        } else {
            if (enabledFormats.contains(*format)) {
                plan.signer = TrustInspector::assessBundle(candidate.path);
                appendLog("  " + plan.signer, log);
            }
            PackageInspector::inspectLooseBundle(plan, enabledFormats, log.sink());
        }
        plans.push_back(std::move(plan));
    }
    state.skips.insert(state.skips.end(), skips.begin(), skips.end());
    return plans;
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
    std::vector<std::pair<std::string, std::string>> entries(conflicts.begin(), conflicts.end());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return Text::compareCaseInsensitive(a.first, b.first) < 0;
    });
    std::set<std::string> leaving;
    for (const auto& [name, reason] : entries) {
        leaving.insert(name);
        if (!isFlagged(state.flagged, name)) {
            state.flagged.push_back({.name = name, .reason = reason, .isDowngrade = false});
        }
    }
    // A flagged skipper may own plans that later inputs skipped in turn, so repeat until no
    // skipped input is left whose plan went away.
    std::map<std::string, std::string> reasons(conflicts.begin(), conflicts.end());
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
    std::erase_if(state.plans,
                  [&](const InstallPlan& plan) { return leaving.contains(plan.sourceItemName); });
}

std::int64_t freeSpaceOfStartupDisk() {
    try {
        return ArchiveScanner::availableCapacity(Platform::macPath("/"));
    } catch (const std::exception&) {
        return 0; // reads as "may not fit", which is the safe answer
    }
}

} // namespace

BatchPreview buildPreview(const std::vector<fs::path>& inputs,
                          const std::set<std::string>& allowNames,
                          const std::set<PlugInFormat>& enabledFormats, ArchiveSession& session,
                          const LogCallback& callback) {
    BatchLog log(callback);
    BatchPreview preview;
    preview.inputURLs = ArchiveScanner::standardizedInputs(inputs);
    if (preview.inputURLs.empty()) {
        throw PluginProblem("Drop one or more installers or choose a folder.");
    }
    ArchiveScanner::ScanContext context(allowNames, log.sink());
    const std::vector<fs::path> expanded = ArchiveScanner::expandInputs(preview.inputURLs, context);
    preview.inputCount = static_cast<std::int64_t>(expanded.size());
    preview.unhandledItems = context.unhandled;
    if (!preview.unhandledItems.empty()) {
        appendLog("Not handled — " + TextLines::joined(preview.unhandledItems, ", "), log);
    }
    const std::string dropped = preview.inputURLs.size() == 1
                                    ? preview.inputURLs.front().string()
                                    : std::to_string(preview.inputURLs.size()) + " dropped items";
    appendLog("\n" + localMinuteStamp() + "   " + dropped + "   " +
                  std::to_string(expanded.size()) + " input(s)",
              log);
    const fs::path planFolder = session.makeTemporaryDirectory("plugin-plan-");

    const std::vector<std::string> names = displayNames(expanded);
    ScanState state;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        if (session.isClosed()) {
            throw PluginProblem("This scan was replaced by a newer one.");
        }
        const std::string& name = names[i];
        ArchiveSession inputSession;
        std::vector<InstallPlan> plans;
        try {
            plans = planInput(expanded[i], name, inputSession, context, state, planFolder,
                              enabledFormats, log);
        } catch (const std::exception& error) {
            const std::string description = error.what();
            appendLog("  Check " + name + " — " + description, log);
            state.flagged.push_back({.name = name,
                                     .reason = description,
                                     .isDowngrade = description.starts_with("Possible downgrade")});
            inputSession.close(log.sink());
            continue;
        }
        for (const InstallPlan& plan : plans) {
            state.seen.emplace(plan.fingerprintHex, name);
        }
        if (plans.empty()) {
            inputSession.close(log.sink());
            continue;
        }
        state.plans.insert(state.plans.end(), std::make_move_iterator(plans.begin()),
                           std::make_move_iterator(plans.end()));
        session.absorb(inputSession);
    }

    removeConflicts(state);
    preview.plans = std::move(state.plans);
    preview.flagged = std::move(state.flagged);
    for (const InstallPlan& plan : preview.plans) {
        preview.estimatedInstallBytes =
            saturatingAdd(preview.estimatedInstallBytes, plan.estimatedSizeBytes);
    }
    preview.freeDiskBytes = freeSpaceOfStartupDisk();
    preview.outstandingFindings =
        PackageInspector::outstandingFindings(preview.plans, preview.plans);
    preview.skippedUninstallers = context.skippedUninstallers;
    for (const std::string& line : summaryLines(preview)) {
        appendLog(line, log);
    }
    preview.scannedAt = Date::now();
    preview.logLines = log.takeLines();
    return preview;
}

BatchPreview buildPreview(const fs::path& input, const std::set<std::string>& allowNames,
                          const std::set<PlugInFormat>& enabledFormats, ArchiveSession& session,
                          const LogCallback& log) {
    return buildPreview(std::vector<fs::path>{input}, allowNames, enabledFormats, session, log);
}

} // namespace vessik::BatchEngine
