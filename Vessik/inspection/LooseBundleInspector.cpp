/*
 * Plans the copying of a single plugin bundle into the system folder for its format. An unchecked
 * format ends early with a deselected entry; otherwise the destination is located, the new bundle
 * is fingerprinted and identified, and an installed copy has to prove to be the same product. The
 * results go into the plan as an approval plus one selected bundle target. Problems that rule out
 * the copy are thrown, while a second copy in the user's folder only adds a note.
 */
#include "Vessik/inspection/LooseBundleInspector.hpp"

#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/inspection/PackageInfoTargets.hpp"
#include "Vessik/inspection/PlanNotes.hpp"
#include "Vessik/inspection/TrustInspector.hpp"

#include <optional>
#include <system_error>
#include <vector>

namespace vessik::PackageInspector {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view versionKey = "CFBundleShortVersionString";

std::string joinedPaths(const std::vector<fs::path>& paths) {
    std::string out;
    for (const fs::path& path : paths) {
        if (!out.empty()) {
            out += ", ";
        }
        out += path.string();
    }
    return out;
}

// Looks at the name without following it, so a dangling link counts as present; a path whose
// status cannot be read counts as absent.
bool somethingExistsAt(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// A bundle of a format the user left out: planned as not selected so the preview shows it as
// skipped. No trust check was made, so nothing about it is approved.
void recordUnchecked(InstallPlan& plan, PlugInFormat format, const std::string& name,
                     const fs::path& bundle) {
    const fs::path systemFolder = vessik::systemFolder(format);
    // Several copies are no error here, unlike in locateInstalledCopy: nothing will be written, so
    // the first one is enough to show.
    const std::vector<fs::path> copies = findBundles(systemFolder, name);
    const std::optional<fs::path> copy =
        copies.empty() ? std::nullopt : std::optional<fs::path>(copies.front());
    const std::string formatName(textValue(format));
    plan.isDragInstall = true;
    plan.signer = "Not checked (" + formatName + " unchecked)";
    plan.bundles = {BundleTarget{
        .path = copy ? copy->string() : (systemFolder / name).string(),
        .format = format,
        .targetVersion = Versioning::infoPlistValue(bundle, versionKey).value_or(""),
        .exists = copy.has_value(),
        .currentVersion = copy ? Versioning::infoPlistValue(*copy, versionKey) : std::nullopt,
        .selected = false}};
}

// The same place under the user's home folder, where a DAW may find a second copy first.
fs::path userCopyPath(PlugInFormat format, const fs::path& destination) {
    // The relative part is worked out from the text of the paths alone. With system folder /S/VST3
    // and user folder /U/VST3, the destination /S/VST3/Sub/A.vst3 gives /U/VST3/Sub/A.vst3, so a
    // subfolder is kept.
    return userFolder(format) / destination.lexically_relative(systemFolder(format));
}

} // namespace

InstalledCopyLocation locateInstalledCopy(const fs::path& systemFolder,
                                          std::string_view bundleName) {
    const std::vector<fs::path> copies = findBundles(systemFolder, bundleName);
    // With several copies there is no telling which one to replace, so the choice is left to the
    // user.
    if (copies.size() > 1) {
        throw PluginProblem(std::string(bundleName) + " is already installed in several places — " +
                            joinedPaths(copies));
    }
    InstalledCopyLocation location{
        .destination = copies.empty() ? systemFolder / std::string(bundleName) : copies.front(),
        .exists = copies.size() == 1};
    // This covers both cases, an installed copy that is a link and a link sitting at the path
    // planned for a new one.
    if (Hashing::isSymbolicLink(location.destination)) {
        throw PluginProblem("Check linked plugin manually — " + location.destination.string());
    }
    // The parent is resolved rather than the destination, which may not exist yet. It can also be
    // a subfolder, when the installed copy was found in one.
    const fs::path parent = location.destination.parent_path();
    location.resolvedFolder = Hashing::resolvedRealPath(parent);
    std::string realSystemFolder;
    try {
        realSystemFolder = Hashing::resolvedRealPath(systemFolder);
    } catch (const std::exception&) {
        // An unresolvable system folder is compared as written; the parent was resolved.
        realSystemFolder = systemFolder.string();
    }
    // The added slash makes the prefix test stop at a folder boundary: /s/vst3-old/ does not start
    // with /s/vst3/, while the system folder itself still passes. Lowercasing keeps a mere
    // difference in letter case from looking like a link elsewhere.
    const std::string realParent = Text::lowercased(location.resolvedFolder) + "/";
    const std::string realSystem = Text::lowercased(realSystemFolder) + "/";
    if (!realParent.starts_with(realSystem)) {
        throw PluginProblem(parent.string() + " is a link to " + location.resolvedFolder +
                            ". Copy " + std::string(bundleName) + " manually.");
    }
    return location;
}

void inspectLooseBundle(InstallPlan& plan, const std::set<PlugInFormat>& enabledFormats,
                        const LogSink& log) {
    const fs::path bundle = plan.packagePath;
    const std::string name = bundle.filename().string();
    const std::optional<PlugInFormat> format = formatFromPath(bundle);
    if (!format) {
        throw PluginProblem("Unsupported plugin format: " + name);
    }
    if (!enabledFormats.contains(*format)) {
        recordUnchecked(plan, *format, name, bundle);
        log("  " + Text::maskedControls(name) + "   skipped (" + std::string(textValue(*format)) +
            " unchecked).");
        return;
    }

    // From here until the approval is stored, every step that can reject the bundle works on local
    // values, so a rejection leaves the plan's approval and bundles as they were.
    const std::optional<std::string> version = Versioning::infoPlistValue(bundle, versionKey);
    if (!version) {
        throw PluginProblem("Cannot read the version of " + name + ". Inspect it manually.");
    }
    const InstalledCopyLocation location = locateInstalledCopy(systemFolder(*format), name);
    log("  Copy to " + Text::maskedControls(location.destination.parent_path().string()));

    LooseBundleApproval approval{.resolvedFolder = location.resolvedFolder,
                                 .newFingerprint = Hashing::bundleFingerprint(bundle)};
    // The preview's trust check has just verified the dropped bundle in depth.
    approval.identity = TrustInspector::bundleIdentity(bundle, /*skipDeepVerification=*/true);
    // The installed copy gets the deep verification, as nothing in this function has checked it
    // before. Its fingerprint and identity are recorded after the product comparison; for a first
    // installation both stay unset.
    if (location.exists) {
        const BundleIdentity previous =
            TrustInspector::bundleIdentity(location.destination, /*skipDeepVerification=*/false);
        TrustInspector::requireSameProduct(location.destination.string(), previous,
                                           approval.identity);
        approval.oldFingerprint = Hashing::bundleFingerprint(location.destination);
        approval.previousIdentity = previous;
        log("  Same product as the installed copy (" +
            Text::maskedControls(previous.bundleID.value_or("")) + ", Team ID " +
            previous.teamID.value_or("") + ")");
    }
    // The approval is moved away here, so the code below must read from location and version
    // instead.
    plan.approval = std::move(approval);
    plan.isDragInstall = true;
    plan.estimatedSizeBytes = directorySize(bundle);
    plan.bundles = {BundleTarget{
        .path = location.destination.string(),
        .format = *format,
        .targetVersion = *version,
        .exists = location.exists,
        .currentVersion = location.exists
                              ? Versioning::infoPlistValue(location.destination, versionKey)
                              : std::nullopt,
        .selected = true}};

    // Built from the destination actually chosen, so a copy kept in a subfolder is looked for in
    // the same subfolder under the user's home.
    const fs::path userCopy = userCopyPath(*format, location.destination);
    if (somethingExistsAt(userCopy)) {
        std::string note = "Another copy is in " + userCopy.parent_path().string() +
                           ". Your DAW may load that one instead.";
        log("  " + note);
        plan.notes.push_back(std::move(note));
    }
    // Called last, when the bundle target and the note about a second copy are already in the
    // plan.
    appendPlanNotes(plan, enabledFormats, log);
}

} // namespace vessik::PackageInspector
