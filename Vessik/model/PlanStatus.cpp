/*
 * Reduces a plan to one status by comparing installed versions with target versions, bundle by
 * bundle. The public functions first narrow the plan to its selected bundles, then apply the
 * per-bundle tests to those. status() tries its rules in a fixed order and returns at the first
 * that holds, so later rules rely on what earlier ones ruled out. Nothing is cached: a changed
 * selection shows in the next call.
 */
#include "Vessik/model/PlanStatus.hpp"

#include "Vessik/base/EnumText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Versioning.hpp"

#include <algorithm>

namespace vessik {

namespace {

// Indexed by the enum's value, so the order must match PlanStatus.
constexpr std::string_view statusTexts[] = {"New",     "Update",  "Up to Date", "Downgrade",
                                            "Flagged", "Skipped", "Review"};

bool isSelected(const BundleTarget& target) {
    return target.selected.value_or(true);
}

// The pointers lead into plan.bundles, so they hold only while the plan lives and that vector is
// not changed.
std::vector<const BundleTarget*> selectedBundles(const InstallPlan& plan) {
    std::vector<const BundleTarget*> selected;
    for (const BundleTarget& target : plan.bundles) {
        if (isSelected(target)) {
            selected.push_back(&target);
        }
    }
    return selected;
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return std::string_view(*text);
}

bool isInstalledAtTarget(const BundleTarget& target) {
    // A missing or empty version proves nothing, so two empty texts do not count as a match. Other
    // listed versions also rule a match out, since the bundle has no single target.
    if (!target.exists || !target.otherVersions.empty() || !target.currentVersion ||
        target.currentVersion->empty() || target.targetVersion.empty()) {
        return false;
    }
    return Text::canonicallyEqual(*target.currentVersion, target.targetVersion) ||
           Versioning::isSameVersion(*target.currentVersion, target.targetVersion);
}

bool wouldDowngrade(const BundleTarget& target) {
    const auto current = view(target.currentVersion);
    if (Versioning::isNewer(current, target.targetVersion)) {
        return true;
    }
    return std::any_of(
        target.otherVersions.begin(), target.otherVersions.end(),
        [&](const std::string& other) { return Versioning::isNewer(current, other); });
}

} // namespace

std::string_view textValue(PlanStatus status) {
    return statusTexts[static_cast<std::size_t>(status)];
}

std::optional<PlanStatus> planStatusFromText(std::string_view text) {
    return enumFromText<PlanStatus>(statusTexts, text);
}

bool isFullyDeselected(const InstallPlan& plan) {
    // The empty test is needed because none_of is true for an empty range.
    return !plan.bundles.empty() &&
           std::none_of(plan.bundles.begin(), plan.bundles.end(), isSelected);
}

bool isLeftOutOfRun(const InstallPlan& plan, bool skipUpToDate) {
    return isFullyDeselected(plan) || (skipUpToDate && isUpToDate(plan));
}

std::vector<PlugInFormat> selectedFormats(const InstallPlan& plan) {
    std::vector<PlugInFormat> formats;
    for (const BundleTarget* target : selectedBundles(plan)) {
        if (std::find(formats.begin(), formats.end(), target->format) == formats.end()) {
            formats.push_back(target->format);
        }
    }
    return formats;
}

bool isUpToDate(const InstallPlan& plan) {
    const auto selected = selectedBundles(plan);
    // Likewise, all_of would call a plan with nothing selected up to date.
    return !selected.empty() &&
           std::all_of(selected.begin(), selected.end(),
                       [](const BundleTarget* target) { return isInstalledAtTarget(*target); });
}

PlanStatus status(const InstallPlan& plan) {
    if (plan.bundles.empty()) {
        return PlanStatus::review;
    }
    // Past this point at least one bundle is selected, which the counts below rely on.
    if (isFullyDeselected(plan)) {
        return PlanStatus::skipped;
    }
    const auto selected = selectedBundles(plan);
    // Tested before update, so one downgrade outweighs newer targets elsewhere in the plan.
    if (std::any_of(selected.begin(), selected.end(),
                    [](const BundleTarget* target) { return wouldDowngrade(*target); })) {
        return PlanStatus::downgrade;
    }
    if (isUpToDate(plan)) {
        return PlanStatus::upToDate;
    }
    if (std::any_of(selected.begin(), selected.end(), [](const BundleTarget* target) {
            return target->exists &&
                   Versioning::isNewer(target->targetVersion, view(target->currentVersion));
        })) {
        return PlanStatus::update;
    }
    // Reached when the version tests settled nothing, so presence decides. With two selected
    // bundles and one installed, 1 is neither 0 nor 2, giving update; with both installed it is
    // review.
    const auto installed = std::count_if(selected.begin(), selected.end(),
                                         [](const BundleTarget* target) { return target->exists; });
    if (installed == 0) {
        return PlanStatus::newInstall;
    }
    if (static_cast<std::size_t>(installed) == selected.size()) {
        return PlanStatus::review;
    }
    return PlanStatus::update;
}

} // namespace vessik
