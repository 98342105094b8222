/*
 * Carries one input from archive to install plans in four steps: expand, hash, inspect, assemble.
 * The first three write their results and errors into the input's own work items, so they can run
 * on worker threads or on the caller's. Assembly runs in the user's order, waits for each step
 * through InputProgress and is the one that changes the shared ScanState. It also makes the final
 * decision on which candidates are copies, and closes the input's session or passes it on.
 */
#include "Vessik/batch/internal/InputScan.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Uuid.hpp"
#include "Vessik/inspection/LooseBundleInspector.hpp"
#include "Vessik/inspection/PackageInspection.hpp"
#include "Vessik/inspection/TrustInspector.hpp"

#include <algorithm>

namespace vessik::BatchEngine {
namespace fs = std::filesystem;

namespace {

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

void closeSession(InputWork& work, const ScanSettings& settings, BatchLog& log) {
    // Closing takes a tool slot like expansion and inspection do, so it counts toward the same
    // limit.
    const ToolSlots::Hold slot(settings.slots);
    work.session->close(log.sink());
}

} // namespace

void expandInput(InputWork& work, const ScanSettings& settings,
                 const PackageInspector::LogSink& log) {
    // Works on a copy because the settings' context is shared between inputs. The lists start
    // empty to collect this input's items alone, and a fresh zipBudget keeps one input's use from
    // counting against the next.
    ArchiveScanner::ScanContext context = settings.context;
    context.skippedUninstallers.clear();
    context.unhandled.clear();
    context.log = log;
    context.zipBudget = {};
    std::vector<ArchiveScanner::Candidate> candidates;
    try {
        const ToolSlots::Hold slot(settings.slots);
        candidates = ArchiveScanner::expandArchive(work.input, *work.session, context, 0, "");
    } catch (const std::exception& error) {
        // The error is kept, not thrown, so that assembly can report it when this input's turn
        // comes in the user's order.
        work.openError = error.what();
    }
    // Outside the try block, so uninstallers found before a failure are still listed.
    work.skippedUninstallers = std::move(context.skippedUninstallers);
    for (ArchiveScanner::Candidate& candidate : candidates) {
        work.candidates.emplace_back(std::make_unique<CandidateWork>())->candidate =
            std::move(candidate);
    }
}

void hashInput(InputWork& work) {
    for (const auto& candidate : work.candidates) {
        // The whole candidate is hashed before anything trusts or reads it.
        try {
            candidate->fingerprint = Hashing::contentHash(candidate->candidate.path);
        } catch (const std::exception& error) {
            // Hashing stops at the first failure. If the second of three candidates fails, the
            // third has no fingerprint either, but assembly ends the input at the second and never
            // reaches it.
            candidate->error = error.what();
            candidate->outcome = CandidateWork::Outcome::failed;
            return;
        }
    }
}

// Trust first: nothing reads a package or bundle before its signature is assessed.
void inspectCandidate(CandidateWork& work, const std::string& inputName,
                      const ScanSettings& settings, const PackageInspector::LogSink& log) {
    // Held for the whole inspection, the signature check included.
    const ToolSlots::Hold slot(settings.slots);
    try {
        // The fingerprint must be present; callers check it before they call.
        InstallPlan plan = newPlan(inputName, work.candidate, *work.fingerprint);
        const fs::path& path = work.candidate.path;
        // A path without a plug-in format is handled as a package, any other as a loose bundle.
        const std::optional<PlugInFormat> format = formatFromPath(path);
        if (!format) {
            plan.signer = TrustInspector::assessPackage(path);
            log("  " + Text::maskedControls(plan.signer));
            PackageInspector::inspectPackage(plan, settings.planFolder, settings.enabledFormats,
                                             log);
        } else {
            // A bundle of a disabled format gets no signature assessment, so its signer stays
            // unset.
            if (settings.enabledFormats.contains(*format)) {
                plan.signer = TrustInspector::assessBundle(path);
                log("  " + Text::maskedControls(plan.signer));
            }
            PackageInspector::inspectLooseBundle(plan, settings.enabledFormats, log);
        }
        work.plan = std::move(plan);
        work.outcome = CandidateWork::Outcome::planned;
    } catch (const std::exception& error) {
        work.error = error.what();
        work.outcome = CandidateWork::Outcome::failed;
    }
}

void assembleInput(std::size_t index, InputWork& work, const ScanSettings& settings,
                   ScanState& state, ArchiveSession& scanSession, BatchLog& log,
                   InputProgress& progress) {
    progress.expanded(index, log);
    // Added before the error check, so a failed input's uninstallers still show in the preview.
    state.skippedUninstallers.insert(state.skippedUninstallers.end(),
                                     work.skippedUninstallers.begin(),
                                     work.skippedUninstallers.end());
    // A failed input leaves no plan and no fingerprint behind; its resources go at once.
    const auto fail = [&](const std::string& description) {
        appendLog("  Check " + Text::maskedControls(work.name) + " — " + description, log);
        // The downgrade mark depends on how the error text begins, so rewording that message at
        // its source would lose it.
        state.flagged.push_back({.name = work.name,
                                 .reason = description,
                                 .isDowngrade = description.starts_with("Possible downgrade")});
        // Waits until the worker is done with this input, which may still be using the session
        // that is closed next.
        progress.released(index);
        closeSession(work, settings, log);
    };
    if (work.openError) {
        fail(*work.openError);
        return;
    }
    progress.hashed(index);
    // Plans and skips stay local until all candidates have passed, so a failure at the third
    // leaves nothing of the first two in `state`.
    std::vector<InstallPlan> plans;
    std::vector<IdenticalSkip> skips;
    for (std::size_t i = 0; i < work.candidates.size(); ++i) {
        CandidateWork& candidate = *work.candidates[i];
        appendLog("\n" + Text::maskedControls(candidate.candidate.displayPath), log);
        if (!candidate.fingerprint) {
            fail(candidate.error);
            return;
        }
        const std::string& fingerprint = *candidate.fingerprint;
        const auto owner = state.seen.find(fingerprint);
        // `seen` covers earlier inputs that succeeded, and `plans` covers this one. A skip is
        // recorded for an earlier owner alone, because a copy within the same input leaves
        // together with its original.
        if (owner != state.seen.end() || hasFingerprint(plans, fingerprint)) {
            appendLog("  Skipping identical package.", log);
            if (owner != state.seen.end()) {
                skips.push_back({work.name, owner->second});
            }
            continue;
        }
        progress.settled(index, i, log);
        // A worker marks a candidate as skipped when an earlier input has the same fingerprint. If
        // that input then failed, it owns nothing in `seen`, so the candidate is inspected here
        // after all. Pending is the usual case when no workers run.
        if (candidate.outcome == CandidateWork::Outcome::skipped ||
            candidate.outcome == CandidateWork::Outcome::pending) {
            inspectCandidate(candidate, work.name, settings, log.sink());
        }
        if (candidate.outcome == CandidateWork::Outcome::failed) {
            fail(candidate.error);
            return;
        }
        plans.push_back(std::move(*candidate.plan));
    }
    // The session is closed or absorbed below, so the worker must have finished with it.
    progress.released(index);
    state.skips.insert(state.skips.end(), skips.begin(), skips.end());
    // Fingerprints are registered before the plans are moved out below.
    for (const InstallPlan& plan : plans) {
        state.seen.emplace(plan.fingerprintHex, work.name);
    }
    // With no candidates, or nothing but copies, no plan needs the extracted files, so the session
    // closes now.
    if (plans.empty()) {
        closeSession(work, settings, log);
        return;
    }
    state.plans.insert(state.plans.end(), std::make_move_iterator(plans.begin()),
                       std::make_move_iterator(plans.end()));
    // The plans point into this input's extracted files, so its resources pass to the scan's
    // session and last as long as that does.
    scanSession.absorb(*work.session);
}

} // namespace vessik::BatchEngine
