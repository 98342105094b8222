/*
 * Turns the targets of a finished plan into log lines, findings and refusals. The format check
 * looks at the plan as a whole and comes before the target loop. The loop then sends each target
 * down one of two paths: those the installer leaves out may add a finding to the plan, the others
 * are compared with the installed version. Downgrades are gathered during the loop and thrown
 * after it, so the log describes the whole plan before the refusal.
 */
#include "Vessik/inspection/PlanNotes.hpp"

#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/inspection/PackageInfoTargets.hpp"
#include "Vessik/model/PlanStatus.hpp"

#include <string>
#include <vector>

namespace vessik::PackageInspector {

namespace {

constexpr std::string_view vendorDefaults =
    "Vendor defaults. No plugin versions listed, so check this one in your DAW.";

std::string formatName(PlugInFormat format) {
    return std::string(textValue(format));
}

std::string shownVersion(const BundleTarget& target) {
    if (!target.exists) {
        return "new";
    }
    return target.currentVersion.value_or("unreadable version");
}

// The line for a target that the installer will not install.
void noteDeselected(InstallPlan& plan, const BundleTarget& target,
                    const std::set<PlugInFormat>& enabledFormats, const LogSink& log) {
    const std::string name = Text::maskedControls(target.displayName());
    // This case comes first so that a format the user unchecked is logged as skipped and adds no
    // finding to the plan.
    if (!enabledFormats.contains(target.format)) {
        log("  " + name + "   skipped (" + formatName(target.format) + " unchecked).");
        return;
    }
    if (std::optional<Finding> finding = uncheckedFormatFinding(plan.label, target)) {
        // The target refers into plan.bundles, so growing plan.findings leaves the reference valid
        // for the log line below.
        plan.findings.push_back(std::move(*finding));
        log("  " + name + "   stays at " + shownVersion(target) + ". This package has " +
            target.targetVersion + " but leaves " + formatName(target.format) + " unchecked.");
        return;
    }
    // A target that is not installed and has no finding gets no line.
    if (target.exists) {
        log("  " + name + "   stays at " + shownVersion(target) +
            ". Not selected, no update missed.");
    }
}

// The line for a target that is or may be installed; collects its downgrade entries.
void noteSelected(const BundleTarget& target, const LogSink& log,
                  std::vector<std::string>& downgrades) {
    const std::string name = Text::maskedControls(target.displayName());
    const std::vector<std::int64_t> current = Versioning::components(target.currentVersion);
    // This tests whether the optional holds a value, not the value itself: false never gets here,
    // so an empty optional is what earns the remark.
    std::string remark = target.selected ? "" : "   (may depend on installer options)";
    if (target.exists) {
        // With other versions on offer the result is still open, so matching the first one is not
        // enough for this remark.
        if (Versioning::isSameVersion(target.currentVersion, target.targetVersion) &&
            target.otherVersions.empty()) {
            remark += "   (already this version)";
        } else if (current.empty() || Versioning::components(target.targetVersion).empty()) {
            remark += "   (cannot tell which is newer)";
        }
    }
    std::vector<std::string> offered{target.targetVersion};
    offered.insert(offered.end(), target.otherVersions.begin(), target.otherVersions.end());
    for (const std::string& version : offered) {
        const std::vector<std::int64_t> wanted = Versioning::components(version);
        // Each offered version is tested by itself. With 2.1 installed and 2.0 or 2.2 on offer,
        // the 2.0 alone adds an entry, and that is enough to refuse the plan. A version without
        // readable components adds no entry, only the remark above.
        if (!current.empty() && !wanted.empty() && Versioning::compare(current, wanted) > 0) {
            downgrades.push_back(name + " " + target.currentVersion.value_or("?") + " → " +
                                 version);
        }
    }
    log("  " + name + "   " + shownVersion(target) + " → " + TextLines::joined(offered, " or ") +
        remark);
}

} // namespace

void appendPlanNotes(InstallPlan& plan, const std::set<PlugInFormat>& enabledFormats,
                     const LogSink& log) {
    if (plan.bundles.empty()) {
        plan.notes.emplace_back(vendorDefaults);
        log("  " + std::string(vendorDefaults));
    }

    const std::vector<PlugInFormat> unchecked =
        disabledFormats(selectedFormats(plan), enabledFormats);
    if (!unchecked.empty()) {
        std::vector<std::string> names;
        for (PlugInFormat format : unchecked) {
            names.push_back(formatName(format));
        }
        throw PluginProblem("Cannot rule out installing unchecked formats (" +
                            TextLines::joined(names, ", ") +
                            "). Review this package manually or enable those formats.");
    }

    std::vector<std::string> downgrades;
    for (const BundleTarget& target : plan.bundles) {
        // An empty optional is not equal to false, so a target with an unknown selection goes
        // through the downgrade check too.
        if (target.selected == false) {
            noteDeselected(plan, target, enabledFormats, log);
        } else {
            noteSelected(target, log, downgrades);
        }
    }
    if (plan.requiresRestart) {
        log("  Asks for a restart afterward.");
    }
    if (!downgrades.empty()) {
        throw PluginProblem("Possible downgrade — " + TextLines::joined(downgrades, " / "));
    }
}

bool findingPrecedes(const Finding& a, const Finding& b) {
    const bool aSkipped = a.kind == Finding::Kind::skipped;
    const bool bSkipped = b.kind == Finding::Kind::skipped;
    // Review and unconfirmed findings are not told apart and sort together by name. Equal names
    // give false both ways, as a sort comparison must.
    if (aSkipped != bSkipped) {
        return aSkipped;
    }
    return Text::compareCaseInsensitive(a.displayName(), b.displayName()) < 0;
}

} // namespace vessik::PackageInspector
