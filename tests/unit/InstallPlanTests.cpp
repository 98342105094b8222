/*
 * Checks the records of an install plan as values and as JSON, and the disk space estimate of a
 * batch preview. Identities, equality and hashing come first, because the JSON tests rely on
 * equality to judge a round trip. Writing leaves out absent optionals but keeps empty lists;
 * reading takes null as absent for optionals, ignores unknown keys and rejects the whole plan on
 * any of the listed faults. Most cases start from the shared sample plans and change one thing, so
 * a failure points at a single field.
 */
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/InstallPlan.hpp"
#include "Vessik/protocol/PlanJson.hpp"

#include "tests/support/PlanSamples.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

namespace {

using namespace vessik;
using bramlet::test::fullySetPlan;
using bramlet::test::minimalPlan;
using Json = nlohmann::json;

// Both names read "Café.vst3" on screen. The first holds the accented letter as one code point,
// the second as "e" followed by a combining accent, so they take 10 and 11 bytes and a byte
// comparison would call them different.
const std::string composedName = "Caf\xC3\xA9.vst3";
const std::string decomposedName = "Cafe\xCC\x81.vst3";

TEST(InstallPlan, IdentitiesAndDisplayNames) {
    const BundleTarget target{.path = "/Library/Audio/Plug-Ins/VST3/Synth.vst3",
                              .format = PlugInFormat::vst3,
                              .targetVersion = "2.1.0",
                              .componentID = ""};
    // The identity is the lower-cased path, the version and the component ID joined by bars. An
    // empty component ID still leaves its bar at the end.
    EXPECT_EQ(target.id(), "/library/audio/plug-ins/vst3/synth.vst3|2.1.0|");
    EXPECT_EQ(target.displayName(), "Synth.vst3");

    // Without a path, the subject part of the identity falls back to "package " and the label, and
    // the label is also what is displayed.
    Finding finding{
        .kind = Finding::Kind::review, .packageLabel = "Synth Installer", .targetVersion = "3.0"};
    EXPECT_EQ(finding.id(), "review|Synth Installer|package Synth Installer|3.0");
    EXPECT_EQ(finding.displayName(), "Synth Installer");
    // Once a path is set, it takes over both roles: lower-cased as the subject key, and by its
    // last component, with letter case kept, as the display name.
    finding.path = "/Library/Audio/Plug-Ins/Components/Synth.component";
    EXPECT_EQ(finding.subjectKey(), "/library/audio/plug-ins/components/synth.component");
    EXPECT_EQ(finding.displayName(), "Synth.component");

    EXPECT_EQ(FlaggedItem{.name = "A.pkg"}.id(), "A.pkg");
    EXPECT_EQ(SkippedUninstaller{.label = "Remove.pkg"}.id(), "Remove.pkg");
}

TEST(InstallPlan, FindingKindTexts) {
    EXPECT_EQ(textValue(Finding::Kind::skipped), "skipped");
    EXPECT_EQ(textValue(Finding::Kind::unconfirmed), "unconfirmed");
    EXPECT_EQ(findingKindFromText("review"), Finding::Kind::review);
    // The text must match exactly. An unknown one yields an empty result here; it is the plan
    // reader that turns it into an error.
    EXPECT_FALSE(findingKindFromText("Review"));
}

TEST(InstallPlan, EqualityComparesTextsCanonicallyAndEveryField) {
    // The sample must return the same plan on each call, its UUID included, or the two copies
    // could not compare equal.
    InstallPlan a = fullySetPlan();
    InstallPlan b = fullySetPlan();
    a.bundles[0].path = "/Library/Audio/Plug-Ins/VST3/" + composedName;
    b.bundles[0].path = "/Library/Audio/Plug-Ins/VST3/" + decomposedName;
    a.notes.push_back(composedName); // nested list of texts
    b.notes.push_back(decomposedName);
    EXPECT_EQ(a, b);

    // Each change touches one field at a different depth, from the plan itself down to the
    // previous identity inside the approval. They only count as changes because the sample holds
    // other values there, for example a first choice setting that is not selected. The last one
    // replaces the note appended above.
    const std::vector<std::function<void(InstallPlan&)>> changes = {
        [](InstallPlan& p) { p.id = Uuid::random(); },
        [](InstallPlan& p) { p.stagedPath.reset(); },
        [](InstallPlan& p) { p.bundles[0].selected = std::nullopt; },
        [](InstallPlan& p) { p.bundles[0].otherVersions.push_back("3"); },
        [](InstallPlan& p) { p.approval->previousIdentity->teamID = "OTHER"; },
        [](InstallPlan& p) { p.findings[0].kind = Finding::Kind::skipped; },
        [](InstallPlan& p) { p.choiceSettings[0].selected = true; },
        [](InstallPlan& p) { p.estimatedSizeBytes += 1; },
        [](InstallPlan& p) { p.notes.back() = "cafe\xCC\x81.vst3"; }, // letter case counts
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy for each change keeps one difference from hiding that another is ignored.
        InstallPlan changed = a;
        changes[i](changed);
        EXPECT_NE(changed, a) << "change " << i;
    }
}

TEST(InstallPlan, ChoiceSettingsHashConsistentlyInSets) {
    std::unordered_set<ChoiceSetting> settings;
    settings.insert({.id = "vst3", .selected = true});
    settings.insert({.id = "vst3", .selected = false});
    settings.insert({.id = composedName, .selected = true});
    settings.insert({.id = decomposedName, .selected = true});
    // The two "vst3" settings differ in their flag and both stay; the two spellings of the
    // accented name merge into one, giving 3. That needs equal settings to have equal hashes, so
    // the hash has to treat both spellings alike too.
    EXPECT_EQ(settings.size(), 3u);
}

TEST(InstallPlan, WritesOptionalKeysOnlyWhenPresent) {
    const Json minimal = PlanJson::toJson(minimalPlan());
    // The full plan has three keys more than the minimal one, 17 against 14, and these are the
    // optional ones. A new plan field changes both counts or just the second.
    EXPECT_EQ(minimal.size(), 14u);
    EXPECT_FALSE(minimal.contains("stagedPath"));
    EXPECT_FALSE(minimal.contains("approval"));
    EXPECT_EQ(PlanJson::toJson(fullySetPlan()).size(), 17u);

    const BundleTarget target{.path = "/p", .format = PlugInFormat::au};
    const Json json = PlanJson::toJson(target);
    EXPECT_FALSE(json.contains("currentVersion"));
    EXPECT_FALSE(json.contains("selected"));
    // An empty list is written out and not dropped, because the reader refuses a bundle without
    // this key.
    EXPECT_EQ(json.at("otherVersions"), Json::array());
    EXPECT_EQ(json.at("format"), "AU");
    EXPECT_EQ(PlanJson::bundleTargetFromJson(json), target);
}

TEST(InstallPlan, RoundTripsEveryRecord) {
    for (const InstallPlan& plan : {fullySetPlan(), minimalPlan()}) {
        EXPECT_EQ(PlanJson::installPlanFromJson(PlanJson::toJson(plan)), plan);
    }
    const FlaggedItem flagged{.name = "A.pkg", .reason = "Possible downgrade", .isDowngrade = true};
    EXPECT_EQ(PlanJson::flaggedItemFromJson(PlanJson::toJson(flagged)), flagged);
    const SkippedUninstaller skipped{.label = "Remove.pkg", .allowName = "remove.pkg"};
    EXPECT_EQ(PlanJson::skippedUninstallerFromJson(PlanJson::toJson(skipped)), skipped);
    // An empty text stays an empty text, never an absent one.
    BundleIdentity identity{.bundleID = "", .teamID = std::nullopt, .problem = ""};
    const BundleIdentity back = PlanJson::bundleIdentityFromJson(PlanJson::toJson(identity));
    EXPECT_EQ(back, identity);
    // Shows that equality itself tells an empty bundle ID from an absent one. Without this, the
    // comparison above could pass even if the empty text had been lost on the way.
    EXPECT_NE(back, (BundleIdentity{.problem = ""}));
}

TEST(InstallPlan, ReadsNullOptionalsAsAbsentLowerCaseUuidsAndIgnoresUnknownKeys) {
    Json json = PlanJson::toJson(fullySetPlan());
    json["stagedPath"] = nullptr;
    json["bundles"][0]["selected"] = nullptr;
    // This is the sample plan's own UUID in lower case. It must parse to the same value and is
    // written back in upper case.
    json["id"] = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    json["somethingNew"] = {1, 2};
    const InstallPlan plan = PlanJson::installPlanFromJson(json);
    EXPECT_FALSE(plan.stagedPath);
    EXPECT_FALSE(plan.bundles[0].selected);
    EXPECT_EQ(plan.id, fullySetPlan().id);
    EXPECT_EQ(PlanJson::toJson(plan).at("id"), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

// Nothing is repaired or defaulted: 0 is no false flag, "1" is no number, and null is refused for
// a required key. The too large integer is 2^63, one more than a signed 64-bit count can hold.
TEST(InstallPlan, EachDecodingFailureFailsTheWholePlan) {
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> faults = {
        {"missing notes", [](Json& j) { j.erase("notes"); }},
        {"lower-case format", [](Json& j) { j["bundles"][0]["format"] = "vst3"; }},
        {"unknown finding kind", [](Json& j) { j["findings"][0]["kind"] = "Review"; }},
        {"bad UUID", [](Json& j) { j["id"] = "0A1B2C3D-4E5F-4A6B-8C7D"; }},
        {"UUID as number", [](Json& j) { j["id"] = 7; }},
        {"null required", [](Json& j) { j["requiresRestart"] = nullptr; }},
        {"integer as text", [](Json& j) { j["estimatedSizeBytes"] = "1"; }},
        {"integer with fraction", [](Json& j) { j["estimatedSizeBytes"] = 1.5; }},
        {"integer too large", [](Json& j) { j["estimatedSizeBytes"] = 9223372036854775808ULL; }},
        {"flag as number", [](Json& j) { j["isDragInstall"] = 0; }},
        {"list as object", [](Json& j) { j["choiceIDs"] = Json::object(); }},
        {"text in list of texts", [](Json& j) { j["notes"] = {1}; }},
        {"missing empty list", [](Json& j) { j["bundles"][0].erase("otherVersions"); }},
        {"nested identity missing", [](Json& j) { j["approval"].erase("identity"); }},
        {"nested problem missing",
         [](Json& j) { j["approval"]["previousIdentity"].erase("problem"); }},
        {"optional of wrong type", [](Json& j) { j["stagedPath"] = false; }},
        {"choice setting missing", [](Json& j) { j["choiceSettings"][0].erase("selected"); }},
        {"plan not an object", [](Json& j) { j = Json::array(); }},
    };
    for (const auto& [name, fault] : faults) {
        // Each fault is applied to a new, complete plan, so it is the only reason to fail. The
        // full sample is needed because several faults edit the approval or the first entry of a
        // list.
        Json json = PlanJson::toJson(fullySetPlan());
        fault(json);
        EXPECT_THROW(PlanJson::installPlanFromJson(json), PluginProblem) << name;
    }
    // The missing key is the downgrade flag. It must be stated and is not taken as false.
    EXPECT_THROW(PlanJson::flaggedItemFromJson(Json{{"name", "a"}, {"reason", "b"}}),
                 PluginProblem);
}

// With no inputs the primary one is "/", otherwise it is the first in the list.
TEST(BatchPreview, PrimaryInputAndSaturatingFitTest) {
    BatchPreview preview;
    EXPECT_EQ(preview.primaryInputURL(), "/");
    preview.inputURLs = {"/Users/me/A.pkg", "/Users/me/B.pkg"};
    EXPECT_EQ(preview.primaryInputURL(), "/Users/me/A.pkg");

    constexpr std::int64_t gib = 1073741824;
    preview.freeDiskBytes = 10 * gib;
    // With 10 GiB free, 8 GiB is the largest estimate that passes and one byte more does not, so
    // the check keeps 2 GiB in reserve at this size.
    preview.estimatedInstallBytes = 8 * gib;
    EXPECT_FALSE(preview.mayNotFit());
    preview.estimatedInstallBytes = 8 * gib + 1;
    EXPECT_TRUE(preview.mayNotFit());

    // An estimate near the largest count must not wrap around to "fits".
    preview.freeDiskBytes = 10 * gib;
    preview.estimatedInstallBytes = std::numeric_limits<std::int64_t>::max() - 1;
    EXPECT_TRUE(preview.mayNotFit());
    // Only one byte lies between estimate and free space, yet the answer is "fits": estimate plus
    // reserve stops at the largest count, which equals the free space and does not exceed it.
    preview.freeDiskBytes = std::numeric_limits<std::int64_t>::max();
    EXPECT_FALSE(preview.mayNotFit());
}

} // namespace
