/*
 * Compares the plans of one batch with each other, matching bundles by lowercased path. One pass
 * gathers, per path, the plans that may install there and words a conflict text once two or more
 * do. The other tests the findings of the plans against candidate versions, taken from the
 * comparison plans or from disk, and keeps one unresolved finding per subject. The passes share no
 * state, so neither depends on the other having run.
 */
#include "Vessik/inspection/CrossPlanConflicts.hpp"

#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/inspection/PlanNotes.hpp"

#include <algorithm>

namespace vessik::PackageInspector {

namespace {

// Both pointers refer into the plans passed to findCrossPlanConflicts, so a claim must not outlive
// that call's argument.
struct Claim {
    const InstallPlan* plan;
    const BundleTarget* bundle;
};

std::string claimantList(const std::vector<Claim>& claims) {
    std::string out;
    for (const Claim& claim : claims) {
        if (!out.empty()) {
            out += " and ";
        }
        out += claim.plan->label + " (" + claim.bundle->targetVersion + ")";
    }
    return out;
}

// The versions that could resolve the finding, and the finding as it is to be reported.
std::vector<std::optional<std::string>>
candidateVersions(Finding& finding, const std::optional<std::vector<InstallPlan>>& comparison) {
    std::vector<std::optional<std::string>> candidates;
    if (!comparison) {
        // After a run, what is on disk now is the truth, also for the report.
        finding.currentVersion =
            finding.path ? Versioning::infoPlistValue(*finding.path, "CFBundleShortVersionString")
                         : std::nullopt;
        candidates.push_back(finding.currentVersion);
        return candidates;
    }
    const std::string key = finding.subjectKey();
    for (const InstallPlan& plan : *comparison) {
        for (const BundleTarget& bundle : plan.bundles) {
            // Only a certain selection can resolve a finding; an unset one is passed over here,
            // although it does count as a claim in findCrossPlanConflicts. If no bundle matches,
            // the list stays empty and the finding remains outstanding.
            if (bundle.selected == true && Text::lowercased(bundle.path) == key) {
                candidates.emplace_back(bundle.targetVersion);
            }
        }
    }
    return candidates;
}

// Strictly higher: equal targets, or a target without comparable components, give false, so the
// finding stored first stays.
bool isHigherTarget(const Finding& candidate, const Finding& stored) {
    const std::vector<std::int64_t> a = Versioning::components(candidate.targetVersion);
    const std::vector<std::int64_t> b = Versioning::components(stored.targetVersion);
    return !a.empty() && !b.empty() && Versioning::compare(a, b) == 1;
}

} // namespace

std::map<std::string, std::string> findCrossPlanConflicts(const std::vector<InstallPlan>& plans) {
    // std::map keeps the contested paths sorted, which fixes the text a plan keeps.
    std::map<std::string, std::vector<Claim>> claims;
    for (const InstallPlan& plan : plans) {
        // Collecting per plan first keeps a plan from conflicting with itself: two bundles at one
        // path, differing at most in letter case, leave one claim, that of the later bundle.
        std::map<std::string, const BundleTarget*> own;
        for (const BundleTarget& bundle : plan.bundles) {
            if (bundle.selected != false) {
                own[Text::lowercased(bundle.path)] = &bundle;
            }
        }
        for (const auto& [path, bundle] : own) {
            claims[path].push_back({&plan, bundle});
        }
    }

    std::map<std::string, std::string> result;
    for (const auto& [path, claimants] : claims) {
        if (claimants.size() < 2) {
            continue;
        }
        const std::string list = claimantList(claimants);
        for (const Claim& claim : claimants) {
            // try_emplace leaves an existing text alone, so the first contested path in sorted
            // order decides. Plans with the same source item name share one entry.
            result.try_emplace(claim.plan->sourceItemName,
                               std::string(PathText::lastPathComponent(claim.bundle->path)) +
                                   " is in " + list + ". Keep one.");
        }
    }
    return result;
}

std::vector<Finding>
outstandingFindings(const std::vector<InstallPlan>& plans,
                    const std::optional<std::vector<InstallPlan>>& comparison) {
    std::map<std::string, Finding> bySubject;
    for (const InstallPlan& plan : plans) {
        // Taken by value because candidateVersions may overwrite currentVersion and the finding is
        // later moved into the map, while the plans are const.
        for (Finding finding : plan.findings) {
            const auto candidates = candidateVersions(finding, comparison);
            const bool resolved =
                std::any_of(candidates.begin(), candidates.end(), [&](const auto& version) {
                    return Versioning::isSameOrNewer(version, finding.targetVersion);
                });
            if (resolved) {
                continue;
            }
            const std::string key = finding.subjectKey();
            auto stored = bySubject.find(key);
            if (stored == bySubject.end()) {
                bySubject.emplace(key, std::move(finding));
            } else if (isHigherTarget(finding, stored->second)) {
                stored->second = std::move(finding);
            }
        }
    }
    std::vector<Finding> result;
    result.reserve(bySubject.size());
    for (auto& [key, finding] : bySubject) {
        result.push_back(std::move(finding));
    }
    // The map yields findings in subject order, and the stable sort keeps that order where
    // findingPrecedes ranks two as equal.
    std::stable_sort(result.begin(), result.end(), findingPrecedes);
    return result;
}

} // namespace vessik::PackageInspector
