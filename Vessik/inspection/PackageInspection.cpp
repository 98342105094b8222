/*
 * Plans a package: reads its metadata, finds the bundles it would install, decides which installer
 * choices to switch, and estimates size and restart. inspectPackage drives the steps in a fixed
 * order. Choice settings go into the plan before the installer choices are evaluated, the
 * resulting states are written to the targets before duplicates merge, and size and restart come
 * last because they read the merged selections. Packages whose metadata cannot be read, or whose
 * bundles are all of disabled formats, leave early with a note or a refusal.
 */
#include "Vessik/inspection/PackageInspection.hpp"

#include "Vessik/archive/XARReader.hpp"
#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/UninstallerNames.hpp"
#include "Vessik/inspection/InstallerChoices.hpp"
#include "Vessik/inspection/PackageInfoTargets.hpp"
#include "Vessik/inspection/PlanNotes.hpp"

#include <exception>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace vessik::PackageInspector {

namespace {

constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();

constexpr std::string_view formatsUnknown =
    "Cannot determine which formats this package installs. Review it manually or enable all "
    "formats to use vendor defaults.";

bool allFormatsEnabled(const std::set<PlugInFormat>& enabledFormats) {
    return enabledFormats.size() == allPlugInFormats.size();
}

// What the package's Distribution choices say about its components.
struct ChoiceFacts {
    bool present = false; // some document's root has a `choice` child
    // Keyed by the component identifier that a pkg-ref names; a component can have several owners.
    ChoiceOwnerTable owners;
};

ChoiceFacts collectChoiceOwners(const std::vector<XmlDocument>& documents) {
    ChoiceFacts facts;
    for (const XmlDocument& document : documents) {
        const std::vector<XmlElement> choices = document.root().children("choice");
        facts.present = facts.present || !choices.empty();
        for (const XmlElement& choice : choices) {
            std::vector<std::string> refs;
            // The references are gathered first because each owner entry carries their total. A
            // choice referring to a and b is listed under both with a count of 2, which keeps
            // formatChoice from treating it as a switch for one component.
            for (const XmlElement& ref : choice.children("pkg-ref")) {
                if (std::optional<std::string> id = ref.attribute("id"); id && !id->empty()) {
                    refs.push_back(std::move(*id));
                }
            }
            const ChoiceOwner owner{.id = choice.attribute("id").value_or(""),
                                    .title = choice.attribute("title").value_or(""),
                                    .refCount = static_cast<std::int64_t>(refs.size())};
            for (const std::string& ref : refs) {
                facts.owners[ref].push_back(owner);
            }
        }
    }
    return facts;
}

// The choice that alone installs the target, when its title names exactly the target's format
// and does not read as an uninstaller: switching it changes that format and nothing else.
const ChoiceOwner* formatChoice(const BundleTarget& target, const ChoiceOwnerTable& owners) {
    // The result points into the table, so the table must not change while it is in use.
    const auto entry = owners.find(target.componentID);
    if (entry == owners.end() || entry->second.size() != 1) {
        return nullptr;
    }
    const ChoiceOwner& owner = entry->second.front();
    // The title must mention the target's format alone: one that names two formats, or none, fails
    // the set comparison.
    if (owner.refCount != 1 || owner.id.empty() ||
        formatsMentioned(owner.title) != std::set<PlugInFormat>{target.format} ||
        PluginConstants::uninstallerRegex().search(owner.title)) {
        return nullptr;
    }
    return &owner;
}

std::vector<ChoiceSetting> formatChoiceSettings(const std::vector<BundleTarget>& targets,
                                                const ChoiceOwnerTable& owners,
                                                const std::set<PlugInFormat>& enabledFormats) {
    // Sorted by identifier in byte order, which is code-point order for UTF-8.
    std::map<std::string, std::set<PlugInFormat>> choiceFormats;
    // Holds entries only for choices with an installed copy; the lookup further down creates false
    // for the others.
    std::map<std::string, bool> installedCopy;
    for (const BundleTarget& target : targets) {
        const ChoiceOwner* owner = formatChoice(target, owners);
        if (!owner) {
            continue;
        }
        choiceFormats[owner->id].insert(target.format);
        if (target.exists) {
            installedCopy[owner->id] = true;
        }
    }
    std::vector<ChoiceSetting> settings;
    for (const auto& [id, formats] : choiceFormats) {
        // Choices sharing an identifier can stand for different formats. Switching that identifier
        // would affect them all, so it is left alone.
        if (formats.size() != 1) {
            continue;
        }
        // Disabled formats are switched off. Enabled ones are switched on only over an installed
        // copy; otherwise no setting is made and the vendor's default stands.
        if (!enabledFormats.contains(*formats.begin())) {
            settings.push_back({.id = id, .selected = false});
        } else if (installedCopy[id]) {
            // An installed copy is updated even where the vendor's default leaves it out.
            settings.push_back({.id = id, .selected = true});
        }
    }
    return settings;
}

// An unknown state becomes an open selection, not false, so that merging and the size estimate
// still count the target.
std::optional<bool> selectionValue(ChoiceState state) {
    switch (state) {
    case ChoiceState::selected:
        return true;
    case ChoiceState::notSelected:
        return false;
    case ChoiceState::unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

void addRestartAndSize(InstallPlan& plan, const std::vector<XmlDocument>& documents,
                       const ChoiceFacts& choices, const std::optional<ChoiceStateMap>& answer) {
    // A package without known bundles may still install something, so it is counted. If every
    // bundle is explicitly off, size and restart stay untouched.
    bool anyMayInstall = plan.bundles.empty();
    for (const BundleTarget& target : plan.bundles) {
        anyMayInstall = anyMayInstall || target.selected != false;
    }
    if (!anyMayInstall) {
        return;
    }
    // Unknown components count too, so the estimate errs towards more space and an announced
    // restart.
    const auto counts = [&](std::string_view componentID) {
        return choiceSelectionState(componentID, choices.present, answer, choices.owners) !=
               ChoiceState::notSelected;
    };
    for (const XmlDocument& document : documents) {
        const XmlElement root = document.root();
        if (root.name() == "pkg-info" && counts(root.attribute("identifier").value_or(""))) {
            if (const std::optional<XmlElement> payload = root.firstChild("payload")) {
                if (const std::optional<std::int64_t> bytes =
                        installBytes(payload->attribute("installKBytes").value_or(""))) {
                    // Saturates instead of overflowing, since a single component can already be at
                    // the maximum.
                    plan.estimatedSizeBytes = saturatingAdd(plan.estimatedSizeBytes, *bytes);
                }
            }
            const std::string action = root.attribute("postinstall-action").value_or("");
            if (action == "restart" || action == "shutdown") {
                plan.requiresRestart = true;
            }
        }
        // Finds references at any depth, including those inside choices. The substring test
        // accepts values such as "RequireRestart" and "RecommendRestart", but not "RequireLogout".
        for (const XmlElement& ref : document.select("//pkg-ref")) {
            const std::string conclusion = ref.attribute("onConclusion").value_or("");
            if ((conclusion.find("Restart") != std::string::npos ||
                 conclusion.find("Shutdown") != std::string::npos) &&
                counts(ref.attribute("id").value_or(""))) {
                plan.requiresRestart = true;
            }
        }
    }
}

} // namespace

// Accepts an optional sign and plain digits: "12" gives 12288 and "-0" gives 0, while "-5", "+",
// "1.5" and text with spaces give nothing.
std::optional<std::int64_t> installBytes(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t kilobytes = 0;
    // The limit is tested before multiplying, so the arithmetic cannot overflow. Once at the
    // maximum the value stays there, yet a later non-digit still rejects the text.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Held at the largest value: a huge count must raise the disk-space warning, not wrap
        // around or vanish.
        kilobytes = kilobytes > (maxBytes - (c - '0')) / 10 ? maxBytes : kilobytes * 10 + (c - '0');
    }
    if (negative) {
        return kilobytes == 0 ? std::optional<std::int64_t>(0) : std::nullopt;
    }
    // Dividing the limit avoids the overflow that multiplying first could cause.
    return kilobytes > maxBytes / 1024 ? maxBytes : kilobytes * 1024;
}

void inspectPackage(InstallPlan& plan, const std::filesystem::path& planFolder,
                    const std::set<PlugInFormat>& enabledFormats, const LogSink& log) {
    std::vector<XmlDocument> documents;
    try {
        documents = XARReader::readPackageMetadata(plan.packageURL());
    } catch (const std::exception& error) {
        // With some format disabled, vendor defaults might install it unnoticed, so unreadable
        // metadata is an error. With all formats enabled the defaults are acceptable and a note is
        // enough.
        if (!allFormatsEnabled(enabledFormats)) {
            throw PluginProblem(std::string(formatsUnknown));
        }
        const std::string note = "Cannot read plugin versions (" + std::string(error.what()) +
                                 "). Using vendor defaults.";
        plan.notes.push_back(note);
        log("  " + note);
        return;
    }

    std::vector<BundleTarget> targets = readPackageInfoTargets(documents, enabledFormats);
    plan.bundles = targets;
    if (targets.empty() && !allFormatsEnabled(enabledFormats)) {
        throw PluginProblem(std::string(formatsUnknown));
    }
    // Nothing here is wanted, so every target is marked off and the choices are not evaluated.
    if (!targets.empty() && !includesEnabledFormat(targets, enabledFormats)) {
        for (BundleTarget& target : targets) {
            target.selected = false;
        }
        plan.bundles = mergeDuplicateTargets(targets);
        appendPlanNotes(plan, enabledFormats, log);
        return;
    }

    const ChoiceFacts choices = collectChoiceOwners(documents);
    plan.choiceSettings = formatChoiceSettings(targets, choices.owners, enabledFormats);
    // Only identifiers to switch on are listed here; those to switch off are found in the settings
    // alone.
    plan.choiceIDs.clear();
    for (const ChoiceSetting& setting : selectedSettings(plan.choiceSettings)) {
        plan.choiceIDs.push_back(setting.id);
    }

    std::optional<ChoiceStateMap> answer;
    // Evaluation is skipped when there is neither a setting to apply nor a target whose owning
    // choice could matter; the answer then stays absent.
    if (!plan.choiceSettings.empty() || (!choices.owners.empty() && !targets.empty())) {
        answer = evaluateInstallerChoices(plan, planFolder, log);
    }
    // Selection is set for each component before the merge, which prefers selected members and
    // would otherwise see only open ones.
    for (BundleTarget& target : targets) {
        target.selected = selectionValue(
            choiceSelectionState(target.componentID, choices.present, answer, choices.owners));
        // With several owners the first one's title is used; a component without an owner gets an
        // empty title.
        const auto owners = choices.owners.find(target.componentID);
        target.title = owners != choices.owners.end() && !owners->second.empty()
                           ? owners->second.front().title
                           : "";
    }
    plan.bundles = mergeDuplicateTargets(targets);
    addRestartAndSize(plan, documents, choices, answer);
    appendPlanNotes(plan, enabledFormats, log);
}

} // namespace vessik::PackageInspector
