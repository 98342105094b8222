/*
 * Pins the JSON text of manifests and event lines, and what their readers accept. The writing
 * tests compare exact bytes, so a change in key order, spacing or escaping fails them. The reading
 * tests decode written text again or feed in damaged input: a bad manifest throws PluginProblem,
 * while a bad event line yields an empty result. Dates are written in whole seconds, so the round
 * trips compare against a date without a fraction.
 */
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/protocol/RunnerProtocol.hpp"

#include "tests/support/PlanSamples.hpp"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace vessik;
using bramlet::test::fullySetPlan;
using bramlet::test::sampleUuid;
using Json = nlohmann::json;

// 2025-03-01T13:30:05.900Z: the fraction is dropped on writing.
const Date sampleDate = Date::fromUnixSeconds(1740835805.9);
// The same second as sampleDate without its 0.9, which is the value sampleDate has after being
// written and read back.
const Date sampleWholeDate = Date::fromUnixSeconds(1740835805);

// Returns a fresh value on each call, so a test may change its copy. Because createdAt has a
// fraction, a decoded copy does not equal this manifest until that field is replaced.
RunnerManifest sampleManifest() {
    return RunnerManifest{.schemaVersion = 1,
                          .createdAt = sampleDate,
                          .backupStamp = "2025-03-01 143005",
                          .timeoutSeconds = 1800,
                          .plans = {fullySetPlan()}};
}

TEST(RunnerProtocol, ManifestBytesAreCompactSortedAndEscapeSolidi) {
    // Keys are sorted at every level, including inside plans, and no spaces are added between
    // tokens. The notes piece is an ordinary literal because it needs byte escapes: the accented
    // letter stays as raw UTF-8, while the quote, tab and control character are escaped. The
    // signer piece uses the delimiter j because its text contains a closing parenthesis followed
    // by a quote, which would end a plain raw string early.
    const std::string expected =
        R"({"backupStamp":"2025-03-01 143005","createdAt":"2025-03-01T13:30:05Z","plans":[)"
        R"({"approval":{"identity":{"bundleID":"com.nimbus.synth","problem":"","teamID":"TEAM123456"},)"
        R"("newFingerprint":"cd34","oldFingerprint":"ef56",)"
        R"("previousIdentity":{"bundleID":"com.nimbus.synth","problem":"Not notarized.","teamID":"TEAM123456"},)"
        R"("resolvedFolder":"\/Library\/Audio\/Plug-Ins\/VST3"},)"
        R"("bundles":[{"componentID":"com.nimbus.synth.vst3","currentVersion":"2.0","exists":true,)"
        R"("format":"VST3","otherVersions":["2.1.1"],"path":"\/Library\/Audio\/Plug-Ins\/VST3\/Synth.vst3",)"
        R"("selected":true,"targetVersion":"2.1.0","title":"VST3"}],)"
        R"("choiceChangesPlistPath":"\/private\/tmp\/run\/choices.plist","choiceIDs":["vst3"],)"
        R"("choiceSettings":[{"id":"au","selected":false}],"estimatedSizeBytes":1048576,)"
        R"("findings":[{"currentVersion":"2.0b","format":"VST3","kind":"review",)"
        R"("packageLabel":"Synth Installer","path":"\/Library\/Audio\/Plug-Ins\/VST3\/Synth.vst3",)"
        R"("reason":"Versions cannot be compared.","step":"Check the version after installing.",)"
        R"("targetVersion":"2.1.0"}],"fingerprintHex":"ab12",)"
        R"("id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","isDragInstall":false,)"
        R"("label":"Synth Bundle.dmg\/Synth Installer.pkg",)"
        "\"notes\":[\"Caf\xC3\xA9 \\\"quoted\\\"\\ttab\\u0001\"],"
        R"("packagePath":"\/Volumes\/Synth\/Synth Installer.pkg","requiresRestart":true,)"
        R"j("signer":"Developer ID Installer: Nimbus Audio (TEAM123456)",)j"
        R"("sourceItemName":"Synth Bundle.dmg","stagedPath":"\/private\/tmp\/run\/Synth Installer.pkg"}],)"
        R"("schemaVersion":1,"timeoutSeconds":1800})";
    EXPECT_EQ(RunnerProtocol::manifestBytes(sampleManifest()), expected);
}

TEST(RunnerProtocol, UninstallManifestBytes) {
    // The target fields are given as path then format but come out as format then path, since the
    // written order follows the key names. The targets themselves keep their list order.
    const UninstallManifest manifest{
        .schemaVersion = 1,
        .createdAt = sampleWholeDate,
        .backupStamp = "2025-03-01 143005",
        .targets = {
            {.path = "/Library/Audio/Plug-Ins/Components/Synth.component",
             .format = PlugInFormat::au},
            {.path = "/Library/Audio/Plug-Ins/VST/Synth.vst", .format = PlugInFormat::vst2}}};
    const std::string bytes = RunnerProtocol::manifestBytes(manifest);
    EXPECT_EQ(bytes,
              R"({"backupStamp":"2025-03-01 143005","createdAt":"2025-03-01T13:30:05Z",)"
              R"("schemaVersion":1,"targets":[)"
              R"({"format":"AU","path":"\/Library\/Audio\/Plug-Ins\/Components\/Synth.component"},)"
              R"({"format":"VST2","path":"\/Library\/Audio\/Plug-Ins\/VST\/Synth.vst"}]})");
    // The date has no fraction to lose, so the decoded manifest equals the original without any
    // adjustment.
    EXPECT_EQ(RunnerProtocol::decodeUninstallManifest(bytes), manifest);
}

TEST(RunnerProtocol, ManifestsRoundTripWithWholeSeconds) {
    RunnerManifest manifest = sampleManifest();
    const RunnerManifest back =
        RunnerProtocol::decodeRunnerManifest(RunnerProtocol::manifestBytes(manifest));
    EXPECT_EQ(back.createdAt, sampleWholeDate);
    // Only the fraction may be lost: once it is gone from the original as well, every other field
    // has to match.
    manifest.createdAt = sampleWholeDate;
    EXPECT_EQ(back, manifest);

    // An empty plan list must come back as an empty list. The cleared manifest is also the one
    // that the hand-written text below describes.
    manifest.plans.clear();
    EXPECT_EQ(RunnerProtocol::decodeRunnerManifest(RunnerProtocol::manifestBytes(manifest)),
              manifest);
    // Readers accept every escape JSON allows and any key order or spacing.
    const RunnerManifest spaced = RunnerProtocol::decodeRunnerManifest(
        "{ \"timeoutSeconds\" : 1800, \"schemaVersion\":1, \"plans\":[],\n"
        "\"createdAt\":\"2025\\u002d03-01T13:30:05Z\", \"backupStamp\":\"2025-03-01 143005\"}\n");
    EXPECT_EQ(spaced, manifest);
}

TEST(RunnerProtocol, EachManifestDecodingFailure) {
    // Each entry damages one thing in a manifest that is otherwise valid, so a missing throw
    // points at that rule. The date cases show that only the written form is read: a fraction is
    // refused, and so is an offset of +00:00 even though it means the same as Z. The plan case
    // shows that one bad element fails the whole manifest.
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> faults = {
        {"date with fraction", [](Json& j) { j["createdAt"] = "2025-03-01T13:30:05.900Z"; }},
        {"date with offset", [](Json& j) { j["createdAt"] = "2025-03-01T13:30:05+00:00"; }},
        {"date as number", [](Json& j) { j["createdAt"] = 762529805; }},
        {"missing plans", [](Json& j) { j.erase("plans"); }},
        {"missing schema version", [](Json& j) { j.erase("schemaVersion"); }},
        {"timeout as text", [](Json& j) { j["timeoutSeconds"] = "1800"; }},
        {"undecodable plan", [](Json& j) { j["plans"][0].erase("label"); }},
        {"null stamp", [](Json& j) { j["backupStamp"] = nullptr; }},
    };
    for (const auto& [name, fault] : faults) {
        // Built anew for every fault, since each one changes the JSON in place and would otherwise
        // carry over into the next case.
        Json json = RunnerProtocol::toJson(sampleManifest());
        fault(json);
        EXPECT_THROW(RunnerProtocol::runnerManifestFromJson(json), PluginProblem) << name;
    }
    // These start from text, not from a JSON value: an object cut short, a valid document of the
    // wrong type, and no input at all. JSON syntax errors must surface as PluginProblem too, not
    // as the JSON library's own exception.
    EXPECT_THROW(RunnerProtocol::decodeRunnerManifest("{\"schemaVersion\":1"), PluginProblem);
    EXPECT_THROW(RunnerProtocol::decodeRunnerManifest("[]"), PluginProblem);
    EXPECT_THROW(RunnerProtocol::decodeRunnerManifest(""), PluginProblem);
    // The format here is in lower case, while the writer uses capitals, as in VST3 above.
    EXPECT_THROW(RunnerProtocol::decodeUninstallManifest(
                     R"({"backupStamp":"","createdAt":"2025-03-01T13:30:05Z","schemaVersion":1,)"
                     R"("targets":[{"format":"vst3","path":"\/x.vst3"}]})"),
                 PluginProblem);
}

TEST(RunnerProtocol, EventLinesCarryOnlyTheFieldsPresent) {
    const RunnerEvent minimal{.timestamp = sampleDate, .kind = RunnerEvent::Kind::log};
    // A field that is not set leaves no key at all, not a null, so the smallest event has just its
    // kind and timestamp.
    EXPECT_EQ(RunnerProtocol::eventLine(minimal),
              "{\"kind\":\"log\",\"timestamp\":\"2025-03-01T13:30:05Z\"}\n");

    // False and an empty list count as present: requiresRestart and unconfirmedFindings must both
    // appear in the line, although a test for truth or emptiness would drop them.
    const RunnerEvent succeeded{.timestamp = sampleWholeDate,
                                .kind = RunnerEvent::Kind::planSucceeded,
                                .planID = sampleUuid(),
                                .index = 1,
                                .total = 2,
                                .message = "Installed Synth/FX.",
                                .verifiedCount = 3,
                                .unconfirmedFindings = std::vector<Finding>{},
                                .requiresRestart = false};
    EXPECT_EQ(RunnerProtocol::eventLine(succeeded),
              R"({"index":1,"kind":"planSucceeded","message":"Installed Synth\/FX.",)"
              R"("planID":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","requiresRestart":false,)"
              R"("timestamp":"2025-03-01T13:30:05Z","total":2,"unconfirmedFindings":[],)"
              R"("verifiedCount":3})"
              "\n");

    // The empty list of completed plans is written as [], while the fields not named here, such as
    // planID and verifiedCount, stay out.
    const RunnerEvent completed{.timestamp = sampleWholeDate,
                                .kind = RunnerEvent::Kind::batchCompleted,
                                .message = "Stopped.",
                                .exitCode = 1,
                                .completedPlanIDs = std::vector<Uuid>{}};
    EXPECT_EQ(RunnerProtocol::eventLine(completed),
              R"({"completedPlanIDs":[],"exitCode":1,"kind":"batchCompleted",)"
              R"("message":"Stopped.","timestamp":"2025-03-01T13:30:05Z"})"
              "\n");
}

TEST(RunnerProtocol, EventLinesRoundTrip) {
    // Borrows a finding from the sample plan so that the nested object has real content, then
    // changes its kind so that a second kind goes through the round trip.
    Finding finding = fullySetPlan().findings[0];
    finding.kind = Finding::Kind::unconfirmed;
    // The events use whole seconds so that they can be compared directly. Zero, the empty message
    // and exit code 0 are included because they must come back as set values, not as absent ones.
    const std::vector<RunnerEvent> events = {
        {.timestamp = sampleWholeDate,
         .kind = RunnerEvent::Kind::batchStarted,
         .total = 2,
         .message = "Installing 2 packages."},
        {.timestamp = sampleWholeDate,
         .kind = RunnerEvent::Kind::planSucceeded,
         .planID = sampleUuid(),
         .index = 2,
         .total = 2,
         .message = "Done",
         .verifiedCount = 0,
         .unconfirmedFindings = std::vector<Finding>{finding},
         .requiresRestart = true},
        {.timestamp = sampleWholeDate,
         .kind = RunnerEvent::Kind::batchCompleted,
         .message = "",
         .exitCode = 0,
         .completedPlanIDs = std::vector<Uuid>{sampleUuid(), Uuid::random()}},
    };
    for (const RunnerEvent& event : events) {
        std::string line = RunnerProtocol::eventLine(event);
        // The line feed separates events in the file and is not part of the JSON, so it is checked
        // and then taken off before decoding.
        ASSERT_EQ(line.back(), '\n');
        line.pop_back();
        EXPECT_EQ(RunnerProtocol::decodeEventLine(line), event) << line;
    }
    // An empty list stays distinct from an absent one.
    EXPECT_NE(events[2], (RunnerEvent{.timestamp = sampleWholeDate,
                                      .kind = RunnerEvent::Kind::batchCompleted,
                                      .message = "",
                                      .exitCode = 0}));
}

TEST(RunnerProtocol, EventLineDecoding) {
    // A null message reads the same as a missing one, and a key the reader does not know is
    // ignored, so a line with additional fields still decodes.
    const auto minimal = RunnerProtocol::decodeEventLine(
        R"({"timestamp":"2025-03-01T13:30:05Z","kind":"heartbeat","message":null,"extra":[1]})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal,
              (RunnerEvent{.timestamp = sampleWholeDate, .kind = RunnerEvent::Kind::heartbeat}));
    // The writer puts identifiers in capitals, but the reader also takes them in lower case.
    EXPECT_TRUE(RunnerProtocol::decodeEventLine(
        R"({"timestamp":"2025-03-01T13:30:05Z","kind":"log","planID":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"})"));
    // None of these may throw; each must give an empty result. They cover a kind in the wrong
    // case, a missing kind or timestamp, fields of the wrong form, an unclosed object, empty text
    // and a bare null. A bad element inside a list, such as the x among completedPlanIDs, rejects
    // the whole event and is not just skipped.
    for (
        const char* line : {
            R"({"timestamp":"2025-03-01T13:30:05Z","kind":"Log"})",
            R"({"timestamp":"2025-03-01T13:30:05Z"})",
            R"({"kind":"log"})",
            R"({"timestamp":"2025-03-01T13:30:05.5Z","kind":"log"})",
            R"({"timestamp":"2025-03-01T13:30:05Z","kind":"log","planID":"nope"})",
            R"({"timestamp":"2025-03-01T13:30:05Z","kind":"log","index":"1"})",
            R"({"timestamp":"2025-03-01T13:30:05Z","kind":"batchCompleted","completedPlanIDs":["x"]})",
            R"({"timestamp":"2025-03-01T13:30:05Z","kind":"log","unconfirmedFindings":[{}]})",
            R"({"timestamp":"2025-03-01T13:30:05Z","kind":"log")",
            "",
            "null",
        }) {
        EXPECT_FALSE(RunnerProtocol::decodeEventLine(line)) << line;
    }
}

TEST(RunnerProtocol, EventKindTexts) {
    // The order must match the order of the enumerators, because the position is cast to a kind
    // below: batchStarted is 0 and batchCompleted is 7. A kind inserted in the middle of the
    // enumeration needs its text at the same place here.
    const char* texts[] = {"batchStarted",     "planStarted",   "log",        "heartbeat",
                           "stopAcknowledged", "planSucceeded", "planFailed", "batchCompleted"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const auto kind = static_cast<RunnerEvent::Kind>(i);
        EXPECT_EQ(textValue(kind), texts[i]);
        // The reverse lookup is checked with the same text, so both directions have to agree.
        EXPECT_EQ(runnerEventKindFromText(texts[i]), kind);
    }
    EXPECT_FALSE(runnerEventKindFromText("BatchStarted"));
}

} // namespace
