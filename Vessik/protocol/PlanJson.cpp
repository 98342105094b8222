/*
 * Maps each install-plan record to a JSON object and back, one writer and one reader per record.
 * Larger records are built from smaller ones: a plan holds bundle targets, choice settings,
 * findings and perhaps an approval, which in turn holds identities. The key texts are repeated in
 * writer and reader and must stay equal. A field that is required in the reader must be written
 * unconditionally, and one written through putOptional must be read through optional. A failure in
 * a nested record throws out through all the readers around it.
 */
#include "Vessik/protocol/PlanJson.hpp"

#include "Vessik/protocol/JsonFields.hpp"

namespace vessik::PlanJson {

using namespace JsonFields;
using Json = nlohmann::json;

namespace {

// The enumeration is written as its text because the library would by default store an enum as its
// number, which plugInFormat refuses as not being a text.
Json formatJson(PlugInFormat format) {
    return std::string(textValue(format));
}

template <typename Record> Json arrayOfRecords(const std::vector<Record>& records) {
    // toJson is overloaded, so its bare name can't be passed as a template argument; the lambda
    // picks the overload for Record. An empty vector gives [], not null, which matters because the
    // readers require these arrays.
    return arrayOf(records, [](const Record& record) { return toJson(record); });
}

// Gives the from-text function the (value, key) shape that field() calls, so an unknown kind is
// reported under its key.
Finding::Kind findingKind(const Json& value, std::string_view key) {
    return enumeration(value, key, findingKindFromText);
}

} // namespace

Json toJson(const BundleTarget& target) {
    // A braced list whose elements are all pairs starting with a string becomes a JSON object. The
    // library keeps its keys sorted, so the order of the pairs here has no effect on the output.
    Json json = {{"path", target.path},
                 {"format", formatJson(target.format)},
                 {"targetVersion", target.targetVersion},
                 {"componentID", target.componentID},
                 {"exists", target.exists},
                 {"title", target.title},
                 {"otherVersions", target.otherVersions}};
    // An absent version leaves the key out, while a present but empty one is written as "" and
    // reads back as present.
    putOptional(json, "currentVersion", target.currentVersion);
    putOptional(json, "selected", target.selected);
    return json;
}

BundleTarget bundleTargetFromJson(const Json& value) {
    const Json& o = object(value, "bundle target");
    // Designated initializers must follow the order in which the struct declares its members. They
    // are also evaluated in that order, so if both "path" and "format" are missing, the error
    // names "path".
    return BundleTarget{
        .path = field(o, "path", text),
        .format = field(o, "format", plugInFormat),
        .targetVersion = field(o, "targetVersion", text),
        .componentID = field(o, "componentID", text),
        .exists = field(o, "exists", boolean),
        .currentVersion = optional(o, "currentVersion", text),
        .selected = optional(o, "selected", boolean),
        .title = field(o, "title", text),
        .otherVersions = field(o, "otherVersions", listOf(text)),
    };
}

Json toJson(const Finding& finding) {
    Json json = {{"kind", std::string(textValue(finding.kind))},
                 {"packageLabel", finding.packageLabel},
                 {"targetVersion", finding.targetVersion},
                 {"reason", finding.reason},
                 {"step", finding.step}};
    // The format needs formatJson as its writer; the other two optionals are texts and can be
    // assigned directly.
    putOptional(json, "format", finding.format, formatJson);
    putOptional(json, "path", finding.path);
    putOptional(json, "currentVersion", finding.currentVersion);
    return json;
}

Finding findingFromJson(const Json& value) {
    const Json& o = object(value, "finding");
    // An empty text satisfies a required field: "step": "" is accepted, but leaving "step" out or
    // setting it to null throws.
    return Finding{
        .kind = field(o, "kind", findingKind),
        .packageLabel = field(o, "packageLabel", text),
        .format = optional(o, "format", plugInFormat),
        .path = optional(o, "path", text),
        .currentVersion = optional(o, "currentVersion", text),
        .targetVersion = field(o, "targetVersion", text),
        .reason = field(o, "reason", text),
        .step = field(o, "step", text),
    };
}

Json toJson(const BundleIdentity& identity) {
    // The problem text is written even when empty, since the reader requires it; the two IDs may
    // be absent.
    Json json = {{"problem", identity.problem}};
    putOptional(json, "bundleID", identity.bundleID);
    putOptional(json, "teamID", identity.teamID);
    return json;
}

BundleIdentity bundleIdentityFromJson(const Json& value) {
    const Json& o = object(value, "bundle identity");
    return BundleIdentity{
        .bundleID = optional(o, "bundleID", text),
        .teamID = optional(o, "teamID", text),
        .problem = field(o, "problem", text),
    };
}

Json toJson(const LooseBundleApproval& approval) {
    Json json = {{"resolvedFolder", approval.resolvedFolder},
                 {"newFingerprint", approval.newFingerprint},
                 {"oldFingerprint", approval.oldFingerprint},
                 {"identity", toJson(approval.identity)}};
    // The lambda chooses among the toJson overloads, as in arrayOfRecords.
    putOptional(json, "previousIdentity", approval.previousIdentity,
                [](const BundleIdentity& identity) { return toJson(identity); });
    return json;
}

LooseBundleApproval looseBundleApprovalFromJson(const Json& value) {
    const Json& o = object(value, "loose bundle approval");
    // bundleIdentityFromJson takes no key, so readWith calls it with the value alone and errors
    // name the inner field. An identity without "problem" is reported as "problem", not as
    // "identity"; an identity that is a text fails as "A bundle identity is not a JSON object."
    return LooseBundleApproval{
        .resolvedFolder = field(o, "resolvedFolder", text),
        .newFingerprint = field(o, "newFingerprint", text),
        .oldFingerprint = field(o, "oldFingerprint", text),
        .identity = field(o, "identity", bundleIdentityFromJson),
        .previousIdentity = optional(o, "previousIdentity", bundleIdentityFromJson),
    };
}

Json toJson(const ChoiceSetting& setting) {
    return {{"id", setting.id}, {"selected", setting.selected}};
}

ChoiceSetting choiceSettingFromJson(const Json& value) {
    const Json& o = object(value, "choice setting");
    return ChoiceSetting{.id = field(o, "id", text), .selected = field(o, "selected", boolean)};
}

Json toJson(const InstallPlan& plan) {
    // Vectors of texts convert to JSON arrays by themselves, while vectors of records go through
    // arrayOfRecords. The UUID is written as text, which the uuid reader parses back.
    Json json = {{"id", plan.id.toString()},
                 {"sourceItemName", plan.sourceItemName},
                 {"packagePath", plan.packagePath},
                 {"label", plan.label},
                 {"signer", plan.signer},
                 {"bundles", arrayOfRecords(plan.bundles)},
                 {"choiceIDs", plan.choiceIDs},
                 {"choiceSettings", arrayOfRecords(plan.choiceSettings)},
                 {"fingerprintHex", plan.fingerprintHex},
                 {"requiresRestart", plan.requiresRestart},
                 {"estimatedSizeBytes", plan.estimatedSizeBytes},
                 {"isDragInstall", plan.isDragInstall},
                 {"findings", arrayOfRecords(plan.findings)},
                 {"notes", plan.notes}};
    putOptional(json, "stagedPath", plan.stagedPath);
    putOptional(json, "choiceChangesPlistPath", plan.choiceChangesPlistPath);
    putOptional(json, "approval", plan.approval,
                [](const LooseBundleApproval& approval) { return toJson(approval); });
    return json;
}

InstallPlan installPlanFromJson(const Json& value) {
    const Json& o = object(value, "install plan");
    // A list reader passes the list's key to each element, so "choiceIDs": ["a", 3] fails as
    // "choiceIDs" not being a text, without saying which element. One bad bundle or finding
    // rejects the whole plan. The size must be an integer in JSON: 1500000 is read, 1.5e6 is
    // refused.
    return InstallPlan{
        .id = field(o, "id", uuid),
        .sourceItemName = field(o, "sourceItemName", text),
        .packagePath = field(o, "packagePath", text),
        .stagedPath = optional(o, "stagedPath", text),
        .label = field(o, "label", text),
        .signer = field(o, "signer", text),
        .bundles = field(o, "bundles", listOf(bundleTargetFromJson)),
        .choiceIDs = field(o, "choiceIDs", listOf(text)),
        .choiceSettings = field(o, "choiceSettings", listOf(choiceSettingFromJson)),
        .fingerprintHex = field(o, "fingerprintHex", text),
        .choiceChangesPlistPath = optional(o, "choiceChangesPlistPath", text),
        .requiresRestart = field(o, "requiresRestart", boolean),
        .estimatedSizeBytes = field(o, "estimatedSizeBytes", integer),
        .isDragInstall = field(o, "isDragInstall", boolean),
        .approval = optional(o, "approval", looseBundleApprovalFromJson),
        .findings = field(o, "findings", listOf(findingFromJson)),
        .notes = field(o, "notes", listOf(text)),
    };
}

Json toJson(const FlaggedItem& item) {
    return {{"name", item.name}, {"reason", item.reason}, {"isDowngrade", item.isDowngrade}};
}

FlaggedItem flaggedItemFromJson(const Json& value) {
    const Json& o = object(value, "flagged item");
    // All three fields are required, so a missing "isDowngrade" throws instead of reading as
    // false.
    return FlaggedItem{.name = field(o, "name", text),
                       .reason = field(o, "reason", text),
                       .isDowngrade = field(o, "isDowngrade", boolean)};
}

Json toJson(const SkippedUninstaller& item) {
    return {{"label", item.label}, {"allowName", item.allowName}};
}

SkippedUninstaller skippedUninstallerFromJson(const Json& value) {
    const Json& o = object(value, "skipped uninstaller");
    return SkippedUninstaller{.label = field(o, "label", text),
                              .allowName = field(o, "allowName", text)};
}

// A status becomes a bare JSON string, not an object, so it can stand directly as the value of a
// field in another record.
Json toJson(PlanStatus status) {
    return std::string(textValue(status));
}

PlanStatus planStatusFromJson(const Json& value) {
    // The value comes without its key, so the error text uses the fixed name "status", whatever
    // key the caller found it under.
    return enumeration(value, "status", planStatusFromText);
}

} // namespace vessik::PlanJson
