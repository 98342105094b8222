/*
 * Checks how the bundles of a plan are reduced to a single PlanStatus, which formats count as
 * selected, and how a status is written as text and JSON. The helpers bundle() and planWith()
 * build small plans in memory. The rule table runs each through status() and isUpToDate()
 * together, so the two answers cannot drift apart unnoticed.
 */
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/model/PlanStatus.hpp"
#include "Vessik/protocol/PlanJson.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vessik;

// Unlike a real scan, exists and current are set independently here, so a row can describe an odd
// mix such as a known version on a bundle marked as not existing. The path is the same for every
// bundle, so results must not depend on it.
BundleTarget bundle(PlugInFormat format, bool exists, std::optional<std::string> current,
                    std::string target, std::optional<bool> selected = std::nullopt,
                    std::vector<std::string> others = {}) {
    return BundleTarget{.path = "/Library/Audio/Plug-Ins/VST3/Synth.vst3",
                        .format = format,
                        .targetVersion = std::move(target),
                        .exists = exists,
                        .currentVersion = std::move(current),
                        .selected = selected,
                        .otherVersions = std::move(others)};
}

InstallPlan planWith(std::vector<BundleTarget> bundles) {
    return InstallPlan{.id = Uuid::random(), .bundles = std::move(bundles)};
}

constexpr auto vst3 = PlugInFormat::vst3;
constexpr auto au = PlugInFormat::au;

TEST(PlanStatus, RuleTable) {
    struct Row {
        const char* name;
        std::vector<BundleTarget> bundles;
        PlanStatus status;
        bool upToDate;
    };
    // Deselected bundles are left out first; if none remain the plan is skipped, but a plan
    // without bundles is a review. Among the rest one downgrade decides the result, even beside an
    // update, and an older version among otherVersions is enough for it. One current and one new
    // bundle together make an update. Text that is not a version number is compared only for
    // equality, where the two UTF-8 spellings of é, one code point or e plus a combining accent,
    // count as the same.
    const Row rows[] = {
        {"no bundles", {}, PlanStatus::review, false},
        {"all switched off",
         {bundle(vst3, true, "1.0", "2.0", false), bundle(au, false, {}, "2.0", false)},
         PlanStatus::skipped,
         false},
        {"new", {bundle(vst3, false, {}, "2.1")}, PlanStatus::newInstall, false},
        {"same with zero padding",
         {bundle(vst3, true, "2.1", "2.1.0")},
         PlanStatus::upToDate,
         true},
        {"older target", {bundle(vst3, true, "2.1", "2.0")}, PlanStatus::downgrade, false},
        {"older other version",
         {bundle(vst3, true, "2.1", "2.2", std::nullopt, {"2.0"})},
         PlanStatus::downgrade,
         false},
        {"downgrade without exists",
         {bundle(vst3, false, "3.0", "2.0")},
         PlanStatus::downgrade,
         false},
        {"newer target", {bundle(vst3, true, "2.0", "2.1")}, PlanStatus::update, false},
        {"unreadable current", {bundle(vst3, true, {}, "2.1")}, PlanStatus::review, false},
        {"empty current", {bundle(vst3, true, "", "2.1")}, PlanStatus::review, false},
        {"identical non-numeric", {bundle(vst3, true, "beta", "beta")}, PlanStatus::upToDate, true},
        {"canonically equal non-numeric",
         {bundle(vst3, true, "caf\xC3\xA9", "cafe\xCC\x81")},
         PlanStatus::upToDate,
         true},
        {"different non-numeric", {bundle(vst3, true, "beta", "rc")}, PlanStatus::review, false},
        {"empty target", {bundle(vst3, true, "1.0", "")}, PlanStatus::review, false},
        {"same but other versions listed",
         {bundle(vst3, true, "2.0", "2.0", true, {"2.0"})},
         PlanStatus::review,
         false},
        {"one current one new",
         {bundle(vst3, true, "2.0", "2.0"), bundle(au, false, {}, "2.0")},
         PlanStatus::update,
         false},
        {"downgrade beats update",
         {bundle(vst3, true, "2.0", "2.1"), bundle(au, true, "3.0", "2.1")},
         PlanStatus::downgrade,
         false},
        {"switched-off bundle ignored",
         {bundle(vst3, true, "3.0", "2.0", false), bundle(au, true, "2.0", "2.0", true)},
         PlanStatus::upToDate,
         true},
        {"switched-off bundle never updates",
         {bundle(vst3, true, "1.0", "2.0", false), bundle(au, false, {}, "2.0")},
         PlanStatus::newInstall,
         false},
    };
    for (const Row& row : rows) {
        // A row's name is printed with each failed check, and the loop goes on to the remaining
        // rows.
        const InstallPlan plan = planWith(row.bundles);
        EXPECT_EQ(status(plan), row.status) << row.name;
        EXPECT_EQ(isUpToDate(plan), row.upToDate) << row.name;
    }
}

TEST(PlanStatus, SelectionTests) {
    // An empty plan is not "fully deselected", although a plain test that all bundles are off
    // would be true for an empty list.
    EXPECT_FALSE(isFullyDeselected(planWith({})));
    EXPECT_TRUE(selectedFormats(planWith({})).empty());

    const InstallPlan off = planWith({bundle(vst3, false, {}, "1", false)});
    EXPECT_TRUE(isFullyDeselected(off));
    EXPECT_TRUE(selectedFormats(off).empty());

    // A selection that is not set counts as selected; only an explicit false switches a bundle
    // off. So one such bundle is enough to keep the plan from being fully deselected.
    const InstallPlan firstOff =
        planWith({bundle(vst3, false, {}, "1", false), bundle(au, false, {}, "1")});
    EXPECT_FALSE(isFullyDeselected(firstOff));
    EXPECT_EQ(selectedFormats(firstOff), std::vector<PlugInFormat>{au});

    const InstallPlan three = planWith({bundle(vst3, false, {}, "1", true),
                                        bundle(au, false, {}, "1"), bundle(vst3, false, {}, "1")});
    // Each format appears once, in the order of its first selected bundle: vst3, au, vst3 gives
    // vst3, au.
    EXPECT_EQ(selectedFormats(three), (std::vector<PlugInFormat>{vst3, au}));
}

TEST(PlanStatus, TextsAndJson) {
    // The order must match the enumerator values, because the loop casts the index to PlanStatus:
    // index 2 has to be the status whose text is "Up to Date". An enumerator inserted in the
    // middle shifts every text after it.
    const char* texts[] = {"New",     "Update",  "Up to Date", "Downgrade",
                           "Flagged", "Skipped", "Review"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const auto value = static_cast<PlanStatus>(i);
        EXPECT_EQ(textValue(value), texts[i]);
        EXPECT_EQ(planStatusFromText(texts[i]), value);
        // Each value must survive the trip to JSON and back unchanged.
        EXPECT_EQ(PlanJson::planStatusFromJson(PlanJson::toJson(value)), value);
    }
    // Matching is exact, including letter case. Unknown text gives an empty result here, while the
    // JSON reader below throws a PluginProblem for it.
    EXPECT_FALSE(planStatusFromText("up to date"));
    EXPECT_THROW(PlanJson::planStatusFromJson("Upgrade"), PluginProblem);
    // A number is refused even though 1 is a valid enumerator value, because the JSON form is the
    // text and not the index.
    EXPECT_THROW(PlanJson::planStatusFromJson(1), PluginProblem);
}

} // namespace
