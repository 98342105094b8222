/*
 * Converts manifests and events between records and bytes in two stages: record to JSON value,
 * then JSON value to compact text, with decoding running the other way. Plans and findings are
 * delegated to PlanJson, and single fields to the JsonFields readers. Manifest decoders let a bad
 * field throw, whereas the event decoder turns that into an empty result, so one bad line need not
 * stop a caller reading many.
 */
#include "Vessik/protocol/RunnerProtocol.hpp"

#include "Vessik/base/JsonText.hpp"
#include "Vessik/protocol/JsonFields.hpp"
#include "Vessik/protocol/PlanJson.hpp"

namespace vessik::RunnerProtocol {

using namespace JsonFields;
using Json = nlohmann::json;

namespace {

Json dateJson(Date date) {
    return Dates::iso8601(date);
}

Date date(const Json& value, std::string_view key) {
    // A value that is not a text fails in text() first, so the date message is kept for texts that
    // do not parse.
    const auto parsed = Dates::parseIso8601(text(value, key));
    if (!parsed) {
        fail(key, "a date of the form 2025-03-01T13:30:05Z");
    }
    return *parsed;
}

RunnerEvent::Kind eventKind(const Json& value, std::string_view key) {
    return enumeration(value, key, runnerEventKindFromText);
}

} // namespace

Json toJson(const RunnerManifest& manifest) {
    // The plan writer is named with its namespace because the toJson overloads declared here take
    // no InstallPlan. No plans at all gives "plans": [], which the reader accepts.
    return {{"schemaVersion", manifest.schemaVersion},
            {"createdAt", dateJson(manifest.createdAt)},
            {"backupStamp", manifest.backupStamp},
            {"timeoutSeconds", manifest.timeoutSeconds},
            {"plans", arrayOf(manifest.plans,
                              [](const InstallPlan& plan) { return PlanJson::toJson(plan); })}};
}

RunnerManifest runnerManifestFromJson(const Json& value) {
    const Json& o = object(value, "manifest");
    // An uninstall manifest read here passes the first three fields and then fails on
    // "timeoutSeconds", which it does not have. The schema version is read as a plain integer and
    // not compared with anything at this point.
    return RunnerManifest{
        .schemaVersion = field(o, "schemaVersion", integer),
        .createdAt = field(o, "createdAt", date),
        .backupStamp = field(o, "backupStamp", text),
        .timeoutSeconds = field(o, "timeoutSeconds", integer),
        .plans = field(o, "plans", listOf(PlanJson::installPlanFromJson)),
    };
}

Json toJson(const UninstallManifest::Target& target) {
    return {{"path", target.path}, {"format", std::string(textValue(target.format))}};
}

UninstallManifest::Target uninstallTargetFromJson(const Json& value) {
    const Json& o = object(value, "uninstall target");
    return UninstallManifest::Target{.path = field(o, "path", text),
                                     .format = field(o, "format", plugInFormat)};
}

Json toJson(const UninstallManifest& manifest) {
    // Shares its first three keys with the install manifest but carries "targets" in place of
    // "plans" and no timeout; the required "targets" makes its reader reject an install manifest.
    return {{"schemaVersion", manifest.schemaVersion},
            {"createdAt", dateJson(manifest.createdAt)},
            {"backupStamp", manifest.backupStamp},
            {"targets", arrayOf(manifest.targets, [](const UninstallManifest::Target& target) {
                 return toJson(target);
             })}};
}

UninstallManifest uninstallManifestFromJson(const Json& value) {
    const Json& o = object(value, "uninstall manifest");
    return UninstallManifest{
        .schemaVersion = field(o, "schemaVersion", integer),
        .createdAt = field(o, "createdAt", date),
        .backupStamp = field(o, "backupStamp", text),
        .targets = field(o, "targets", listOf(uninstallTargetFromJson)),
    };
}

Json toJson(const RunnerEvent& event) {
    // Time and kind are the two fields written for every event; the rest appear only when set,
    // whatever the kind.
    Json json = {{"timestamp", dateJson(event.timestamp)},
                 {"kind", std::string(textValue(event.kind))}};
    putOptional(json, "planID", event.planID, [](const Uuid& id) { return id.toString(); });
    putOptional(json, "index", event.index);
    putOptional(json, "total", event.total);
    putOptional(json, "message", event.message);
    putOptional(json, "verifiedCount", event.verifiedCount);
    // A list that is present but empty is written as [] and reads back as an empty list, distinct
    // from an absent one, whose key is left out.
    putOptional(json, "unconfirmedFindings", event.unconfirmedFindings,
                [](const std::vector<Finding>& findings) {
                    return arrayOf(
                        findings, [](const Finding& finding) { return PlanJson::toJson(finding); });
                });
    putOptional(json, "requiresRestart", event.requiresRestart);
    putOptional(json, "exitCode", event.exitCode);
    putOptional(json, "completedPlanIDs", event.completedPlanIDs, [](const std::vector<Uuid>& ids) {
        return arrayOf(ids, [](const Uuid& id) { return id.toString(); });
    });
    return json;
}

RunnerEvent runnerEventFromJson(const Json& value) {
    const Json& o = object(value, "runner event");
    // Optional covers absence, not a wrong type: an event without "exitCode" is read, but
    // "exitCode": "1" makes the whole event fail.
    return RunnerEvent{
        .timestamp = field(o, "timestamp", date),
        .kind = field(o, "kind", eventKind),
        .planID = optional(o, "planID", uuid),
        .index = optional(o, "index", integer),
        .total = optional(o, "total", integer),
        .message = optional(o, "message", text),
        .verifiedCount = optional(o, "verifiedCount", integer),
        .unconfirmedFindings =
            optional(o, "unconfirmedFindings", listOf(PlanJson::findingFromJson)),
        .requiresRestart = optional(o, "requiresRestart", boolean),
        .exitCode = optional(o, "exitCode", integer),
        .completedPlanIDs = optional(o, "completedPlanIDs", listOf(uuid)),
    };
}

std::string manifestBytes(const RunnerManifest& manifest) {
    // The digest covers these exact bytes, so write and hash this string as it is; even a change
    // of spacing would make ManifestFile::readVerified refuse the file.
    return JsonText::compact(toJson(manifest));
}

std::string manifestBytes(const UninstallManifest& manifest) {
    return JsonText::compact(toJson(manifest));
}

RunnerManifest decodeRunnerManifest(std::string_view bytes) {
    return runnerManifestFromJson(JsonText::parse(bytes, "manifest"));
}

UninstallManifest decodeUninstallManifest(std::string_view bytes) {
    return uninstallManifestFromJson(JsonText::parse(bytes, "uninstall manifest"));
}

std::string eventLine(const RunnerEvent& event) {
    // JSON escapes a line feed inside a string, so a message of several lines still takes one line
    // and the raw line feed marks the end of the event.
    return JsonText::compact(toJson(event)) + "\n";
}

std::optional<RunnerEvent> decodeEventLine(std::string_view line) {
    try {
        return runnerEventFromJson(JsonText::parse(line, "event"));
    } catch (const PluginProblem&) {
        return std::nullopt;
    }
}

} // namespace vessik::RunnerProtocol
