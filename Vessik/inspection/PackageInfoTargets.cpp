/*
 * Turns the bundle entries of PackageInfo documents into targets on this Mac, and offers helpers
 * that group, filter and report on such targets. Reading resolves each path against the package's
 * install location, keeps only those inside the system folder of their format, and looks up the
 * installed version. The targets leave here with their selection open. mergeDuplicateTargets and
 * uncheckedFormatFinding depend on that selection, so the caller has to fill it in before using
 * them.
 */
#include "Vessik/inspection/PackageInfoTargets.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/inspection/PackageInspector.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <system_error>
#include <unordered_set>

namespace vessik::PackageInspector {

namespace {

// Splits at slashes and drops empty pieces, so "/a//b/" gives "a" and "b". When no slash is left,
// the end of the text serves as one, and the next start, one past the end, stops the loop.
std::vector<std::string> pieces(std::string_view path) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            result.emplace_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return result;
}

// A macOS path from package metadata, standardised as a file URL is: empty and "." pieces
// dropped, ".." folded into the piece before it. A ".." with nothing to fold stays, so that the
// caller can refuse the path instead of quietly landing at the root.
std::string standardizedMacPath(std::string_view absolutePath) {
    std::vector<std::string> kept;
    for (std::string& piece : pieces(absolutePath)) {
        if (piece == ".") {
            continue;
        }
        // "/a/./b/../c" becomes "/a/c". A ".." never folds another "..", so "/../../a" keeps both
        // and stays recognisable as leaving the root.
        if (piece == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
            continue;
        }
        kept.push_back(std::move(piece));
    }
    if (kept.empty()) {
        return "/";
    }
    std::string out;
    for (const std::string& piece : kept) {
        out += '/';
        out += piece;
    }
    return out;
}

std::string_view withoutLeadingSlashes(std::string_view text) {
    while (!text.empty() && text.front() == '/') {
        text.remove_prefix(1);
    }
    return text;
}

// Compares whole pieces: "a..b" is an ordinary name and does not match.
bool hasParentPiece(std::string_view path) {
    for (const std::string& piece : pieces(path)) {
        if (piece == "..") {
            return true;
        }
    }
    return false;
}

bool insideAnySystemFolder(std::string_view macPath) {
    for (PlugInFormat format : allPlugInFormats) {
        if (isPathInside(macPath, systemFolderPath(format))) {
            return true;
        }
    }
    return false;
}

// Where the package would put the bundle, as a standardised macOS path.
std::string resolvedBundlePath(std::string_view base, std::string_view path) {
    // An absolute path is taken as it stands only for a package based at the root or when it
    // already lies in a system folder. Otherwise it is relative to the base despite its slash:
    // with base "/Library/Audio", "/X/A.vst3" becomes "/Library/Audio/X/A.vst3".
    if (path.starts_with('/')) {
        const std::string absolute = standardizedMacPath(path);
        if (base == "/" || insideAnySystemFolder(absolute)) {
            return absolute;
        }
    }
    return standardizedMacPath(std::string(base) + "/" + std::string(withoutLeadingSlashes(path)));
}

std::string trimmedAttribute(const XmlElement& element, std::string_view name) {
    return Text::trimmedWhitespace(element.attribute(name).value_or(""));
}

void appendTargets(const XmlElement& root, const std::set<PlugInFormat>& enabledFormats,
                   std::vector<BundleTarget>& targets) {
    // A missing or empty location is the root folder.
    const std::string location = trimmedAttribute(root, "install-location");
    // Stripping the slashes and adding one back lets "Library/Audio", "/Library/Audio/" and
    // "//Library/Audio" all give the same base.
    const std::string base =
        standardizedMacPath("/" + std::string(withoutLeadingSlashes(location)));
    const std::string componentID = root.attribute("identifier").value_or("");

    std::vector<XmlElement> elements = root.children("bundle");
    for (const XmlElement& element : bundleElements(root.children("bundle-version"))) {
        elements.push_back(element);
    }
    // Lives for one document only. The same bundle in two documents yields two targets, each with
    // its own component identifier, which merging later brings together.
    std::unordered_set<std::string> seen;
    for (const XmlElement& element : elements) {
        const std::string path = trimmedAttribute(element, "path");
        const std::string version = trimmedAttribute(element, "CFBundleShortVersionString");
        // Tested on the raw path, because standardising would fold "X/../Y" to "Y" and hide the
        // parent piece.
        if (path.empty() || hasParentPiece(path)) {
            continue;
        }
        const std::string resolved = resolvedBundlePath(base, path);
        const std::optional<PlugInFormat> format = formatFromPath(resolved);
        // The second parent test is for a ".." that came in through the install location. The
        // format must be tested before the last condition dereferences it.
        if (hasParentPiece(resolved) || !format ||
            !isPathInside(resolved, systemFolderPath(*format))) {
            continue;
        }
        // A bundle of a disabled format stays without a version so that its choice can still
        // be switched off.
        if (version.empty() && enabledFormats.contains(*format)) {
            continue;
        }
        // The version is part of the key, so a path offered in two versions gives two targets and
        // the merge can list the alternative. Letter case in the path does not make a difference.
        if (!seen.insert(Text::lowercased(resolved) + "|" + version).second) {
            continue;
        }
        const std::string place = Platform::macPath(resolved).string();
        // One linked bundle abandons the whole reading, not just this element.
        if (Hashing::isSymbolicLink(place)) {
            throw PluginProblem("Check linked plugin manually — " + place);
        }
        // With an error code, a failed lookup does not throw; it counts as not installed, and no
        // current version is read.
        std::error_code ec;
        const bool exists = std::filesystem::exists(place, ec);
        targets.push_back(BundleTarget{
            .path = place,
            .format = *format,
            .targetVersion = version,
            .componentID = componentID,
            .exists = exists,
            .currentVersion = exists
                                  ? Versioning::infoPlistValue(place, "CFBundleShortVersionString")
                                  : std::nullopt,
        });
    }
}

// An open selection counts as selected here; only an explicit false does not. bestCandidate is
// stricter and prefers an explicit true.
bool isSelected(const BundleTarget& target) {
    return target.selected.value_or(true);
}

// The member a merged group keeps: a selected one over an open one, else the newer version.
const BundleTarget& bestCandidate(const std::vector<const BundleTarget*>& candidates) {
    // The list must not be empty. On a tie the earlier member stays.
    const BundleTarget* best = candidates.front();
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const BundleTarget* candidate = candidates[i];
        const bool candidateTrue = candidate->selected == true;
        const bool bestTrue = best->selected == true;
        // Versions are compared only between members that are both selected or both not: a
        // selected 1.0 beats an open 2.0.
        if (candidateTrue != bestTrue) {
            if (candidateTrue) {
                best = candidate;
            }
            continue;
        }
        if (Versioning::isNewer(candidate->targetVersion, best->targetVersion)) {
            best = candidate;
        }
    }
    return *best;
}

BundleTarget mergedGroup(const std::vector<const BundleTarget*>& members) {
    std::vector<const BundleTarget*> candidates;
    for (const BundleTarget* member : members) {
        if (isSelected(*member)) {
            candidates.push_back(member);
        }
    }
    // When every member is off, all of them compete, so the group still yields a target.
    if (candidates.empty()) {
        candidates = members;
    }
    // A copy, since the selection and version list change below while the members still point at
    // the caller's targets.
    BundleTarget best = bestCandidate(candidates);
    std::vector<std::string> others;
    for (const BundleTarget* candidate : candidates) {
        if (Versioning::isSameVersion(candidate->targetVersion, best.targetVersion)) {
            continue;
        }
        if (std::find(others.begin(), others.end(), candidate->targetVersion) == others.end()) {
            others.push_back(candidate->targetVersion);
        }
    }
    // A selected 1.0 beside an open 2.0 gives version 1.0 with its selection reopened and 2.0
    // listed, as it is no longer certain which one the installer writes. A group that is off stays
    // off and its other versions are not recorded.
    if (!others.empty() && isSelected(best)) {
        best.selected = std::nullopt;
        best.otherVersions = std::move(others);
    }
    return best;
}

} // namespace

std::vector<BundleTarget> readPackageInfoTargets(const std::vector<XmlDocument>& documents,
                                                 const std::set<PlugInFormat>& enabledFormats) {
    std::vector<BundleTarget> targets;
    for (const XmlDocument& document : documents) {
        const XmlElement root = document.root();
        if (root.name() == "pkg-info") {
            appendTargets(root, enabledFormats, targets);
        }
    }
    return targets;
}

std::vector<XmlElement> bundleElements(const std::vector<XmlElement>& elements) {
    std::vector<XmlElement> bundles;
    for (const XmlElement& element : elements) {
        for (const XmlElement& bundle : element.children("bundle")) {
            bundles.push_back(bundle);
        }
    }
    return bundles;
}

bool includesEnabledFormat(const std::vector<BundleTarget>& targets,
                           const std::set<PlugInFormat>& enabledFormats) {
    for (const BundleTarget& target : targets) {
        if (enabledFormats.contains(target.format)) {
            return true;
        }
    }
    return false;
}

std::vector<BundleTarget> mergeDuplicateTargets(const std::vector<BundleTarget>& targets) {
    std::vector<std::vector<const BundleTarget*>> groups;
    std::map<std::string, std::size_t> groupOfPath;
    for (const BundleTarget& target : targets) {
        // The group count is the index the new group will get; for a known path emplace ignores it
        // and returns the old entry. Paths A, B, a give group 0 with A and a, and group 1 with B.
        // The map serves only for lookup, so the order of first appearance survives.
        const auto [entry, inserted] =
            groupOfPath.emplace(Text::lowercased(target.path), groups.size());
        if (inserted) {
            groups.emplace_back();
        }
        // Points into the caller's vector, which outlives the groups; the merged targets are
        // copies.
        groups[entry->second].push_back(&target);
    }
    std::vector<BundleTarget> merged;
    merged.reserve(groups.size());
    for (const auto& members : groups) {
        merged.push_back(mergedGroup(members));
    }
    return merged;
}

std::vector<PlugInFormat> disabledFormats(const std::vector<PlugInFormat>& formats,
                                          const std::set<PlugInFormat>& enabledFormats) {
    std::vector<PlugInFormat> disabled;
    for (PlugInFormat format : formats) {
        if (!enabledFormats.contains(format)) {
            disabled.push_back(format);
        }
    }
    return disabled;
}

std::vector<ChoiceSetting> selectedSettings(const std::vector<ChoiceSetting>& settings) {
    std::vector<ChoiceSetting> selecting;
    for (const ChoiceSetting& setting : settings) {
        if (setting.selected) {
            selecting.push_back(setting);
        }
    }
    return selecting;
}

std::optional<Finding> uncheckedFormatFinding(std::string_view packageLabel,
                                              const BundleTarget& target) {
    // An open selection gives no finding: only a choice known to be off may be reported as
    // unchecked.
    if (target.selected != false || !target.exists) {
        return std::nullopt;
    }
    // A view into the target's own string, so no copy is made.
    const std::optional<std::string_view> current =
        target.currentVersion ? std::optional<std::string_view>(*target.currentVersion)
                              : std::nullopt;
    const std::string& wanted = target.targetVersion;
    if (Versioning::isSameOrNewer(current, wanted)) {
        return std::nullopt;
    }
    const std::string formatName(textValue(target.format));
    std::string suffix;
    // The choice's title is added only when it tells the user more than the format name does.
    if (!target.title.empty() && Text::lowercased(target.title) != Text::lowercased(formatName)) {
        suffix = " (listed as \"" + target.title + "\")";
    }
    // Same or older offers have already returned, so what is not newer here could not be ordered
    // and goes to review.
    return Finding{
        .kind =
            Versioning::isNewer(wanted, current) ? Finding::Kind::skipped : Finding::Kind::review,
        .packageLabel = std::string(packageLabel),
        .format = target.format,
        .path = target.path,
        .currentVersion = target.currentVersion,
        .targetVersion = wanted,
        .reason = "Installer left " + formatName + " unchecked.",
        .step = "Open " + std::string(packageLabel) + ", choose Customize and select " +
                formatName + suffix + ".",
    };
}

} // namespace vessik::PackageInspector
