/*
 * Checks the text, tints and dimming the install queue shows for plans and their target bundles.
 * Two parameterized suites run tables of cases through targetLine and planRow and compare the
 * results with values stored in each case, while plain tests cover the headline and the row parts
 * derived from a plan. The row cases share plans and state maps at namespace scope. Plan ids are
 * random, so a recorded state matches its plan only because the map is keyed from the same plan
 * objects, which have to be defined before it.
 */
#include "app/models/batch/InstallQueuePresenter.hpp"

#include "tests/models/BatchPresenterSamples.hpp"
#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using namespace InstallQueuePresenter;
using test::bundle;
using vessik::PlugInFormat;

// Stands for a run in which no format is unchecked. Row inputs keep a pointer to this set, so it
// has to outlive the calls that use it.
const std::set<PlugInFormat> allFormats(vessik::allPlugInFormats.begin(),
                                        vessik::allPlugInFormats.end());

// Erases from a copy, since the full set is const and shared by the other cases. A target with
// selected set to false reads "stays at …" with the full set, but "skipped (VST2 unchecked)" once
// its own format is taken out here.
std::set<PlugInFormat> allBut(PlugInFormat format) {
    std::set<PlugInFormat> formats = allFormats;
    formats.erase(format);
    return formats;
}

// The expected line is filled by position: file name, version text, tint, then a flag that is true
// just for the case whose selection is nullopt.
struct TargetCase {
    std::string label;
    vessik::BundleTarget target;
    std::set<PlugInFormat> formats;
    TargetLine expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TargetCase. A failure then prints the label instead of the raw bytes of the struct.
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.label;
}

class BatchTargetLine : public ::testing::TestWithParam<TargetCase> {};

TEST_P(BatchTargetLine, SaysWhatTheRunDoesToTheBundle) {
    const TargetCase& c = GetParam();
    EXPECT_EQ(targetLine(c.target, c.formats), c.expected);
}

// bundle takes the version the package brings first and the installed one second, while the line
// reads the other way round: "1.3.0", "1.2.0" becomes "1.2.0 → 1.3.0". Without an installed
// version the left side is "new", or "unreadable" when the bundle is marked as existing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchTargetLine,
    ::testing::Values(TargetCase{"AnUpdate",
                                 bundle("/Library/Audio/Plug-Ins/VST3/Reverb.vst3",
                                        PlugInFormat::vst3, "1.3.0", "1.2.0"),
                                 allFormats,
                                 {"Reverb.vst3", "1.2.0 → 1.3.0", Tint::primary, false}},
                      TargetCase{"ANewBundleWithOtherVersions",
                                 [] {
                                     // Built in a lambda because bundle has no parameter for
                                     // otherVersions.
                                     auto target = bundle("/Library/Audio/Plug-Ins/CLAP/Synth.clap",
                                                          PlugInFormat::clap, "2.0");
                                     // Further versions are joined to the target version with
                                     // "or", so 2.0 and 2.1 give "new → 2.0 or 2.1".
                                     target.otherVersions = {"2.1"};
                                     return target;
                                 }(),
                                 allFormats,
                                 {"Synth.clap", "new → 2.0 or 2.1", Tint::primary, false}},
                      // The same version, however it is written, is drawn quietly.
                      TargetCase{"TheSameVersionWrittenOtherwise",
                                 bundle("/Library/Audio/Plug-Ins/VST3/Reverb.vst3",
                                        PlugInFormat::vst3, "1.2", "1.2.0"),
                                 allFormats,
                                 {"Reverb.vst3", "1.2.0 → 1.2", Tint::secondary, false}},
                      // Installed, version unreadable, left to the installer's own choice.
                      TargetCase{"UnreadableAndLeftToTheInstaller",
                                 bundle("/Library/Audio/Plug-Ins/Components/Reverb.component",
                                        PlugInFormat::au, "1.3", std::nullopt, std::nullopt, true),
                                 allFormats,
                                 {"Reverb.component", "unreadable → 1.3", Tint::primary, true}},
                      // Switched off while the format is allowed: the installer leaves it.
                      TargetCase{"SwitchedOffWhereInstalled",
                                 bundle("/Library/Audio/Plug-Ins/VST3/Reverb.vst3",
                                        PlugInFormat::vst3, "1.3", "1.2", false),
                                 allFormats,
                                 {"Reverb.vst3", "stays at 1.2 (unchecked; pkg has 1.3)",
                                  Tint::secondary, false}},
                      TargetCase{"SwitchedOffWhereNew",
                                 bundle("/Library/Audio/Plug-Ins/VST3/Reverb.vst3",
                                        PlugInFormat::vst3, "1.3", std::nullopt, false),
                                 allFormats,
                                 {"Reverb.vst3", "stays at new (unchecked; pkg has 1.3)",
                                  Tint::secondary, false}},
                      // Switched off because the user unchecked the format.
                      TargetCase{
                          "ItsFormatUnchecked",
                          bundle("/Library/Audio/Plug-Ins/VST/Reverb.vst", PlugInFormat::vst2,
                                 "1.3", "1.2", false),
                          allBut(PlugInFormat::vst2),
                          {"Reverb.vst", "skipped (VST2 unchecked)", Tint::secondary, false}}),
    test::CaseLabel());

// The selected count comes first and the total second. Zero selected keeps the same wording.
TEST(BatchInstallQueue, HeadlineCountsInstallableOfAllPlans) {
    EXPECT_EQ(headline(3, 5), "Install Queue (3 of 5 selected)");
    EXPECT_EQ(headline(0, 2), "Install Queue (0 of 2 selected)");
}

// The plans of the row cases and the run states they are shown with.
const vessik::InstallPlan upToDate = test::upToDatePlan("Current");
// Excluded by its switched-off bundle, whatever skipUpToDate says. It is left out of runStates,
// and the DuringARunNoEntry case depends on that.
const vessik::InstallPlan deselected = test::deselectedPlan("Off");
const vessik::InstallPlan fresh = test::newPlan("Fresh");
// Keyed by the ids of the objects above. Calling the sample functions again here would make plans
// with new random ids, and no row would find its state.
const std::map<vessik::Uuid, PlanExecutionState> runStates{
    {upToDate.id, PlanExecutionState::skippedUpToDate()},
    {fresh.id, PlanExecutionState::installing()},
};
// Gives the cases before a run a real but empty map to point to.
const std::map<vessik::Uuid, PlanExecutionState> noStates;

// The plan is held by value, and its copy keeps the id, so lookups in runStates still match. The
// inputs point to the maps above and leave enabledFormats to the test body.
struct RowCase {
    std::string label;
    vessik::InstallPlan plan;
    QueueInputs inputs;
    // UTF-8 text, decoded explicitly in the test because "Installing…" holds a non-ASCII
    // character.
    const char* badge;
    // nullopt means the badge must carry no symbol, as for a plan without an entry during a run.
    std::optional<QString> symbol;
    double opacity;
};
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.label;
}

class BatchRowBadge : public ::testing::TestWithParam<RowCase> {};

TEST_P(BatchRowBadge, AndItsDimmingThroughTheRun) {
    const RowCase& c = GetParam();
    // The parameter is const, so the format set is filled into a copy.
    QueueInputs inputs = c.inputs;
    inputs.enabledFormats = &allFormats;
    const auto row = planRow(c.plan, inputs);
    EXPECT_EQ(row.badge.text, QString::fromUtf8(c.badge));
    EXPECT_EQ(row.badge.symbol, c.symbol);
    // 0.65 has no exact binary form, so the comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(row.opacity, c.opacity);
    // The expected tint follows the row's own excluded flag, so the cases need no column for it.
    EXPECT_EQ(row.labelTint, row.excluded ? Tint::secondary : Tint::primary);
}

// The up-to-date plan shows how dimming follows the run: 0.65 before it when skipped, 1.0 while
// installing, and 0.65 again once there is a summary, with the badge "Skipped" throughout. During
// a run the badge comes from the state map, so the fresh plan reads "Installing…".
INSTANTIATE_TEST_SUITE_P(Cases, BatchRowBadge,
                         ::testing::Values(RowCase{"ExcludedBeforeARun",
                                                   upToDate,
                                                   {.skipUpToDate = true, .planStates = &noStates},
                                                   "Skipped",
                                                   "forward.fill",
                                                   0.65},
                                           RowCase{"UpToDateNotSkipped",
                                                   upToDate,
                                                   {.skipUpToDate = false, .planStates = &noStates},
                                                   "Up to Date",
                                                   "checkmark",
                                                   1.0},
                                           RowCase{"EveryTargetOff",
                                                   deselected,
                                                   {.skipUpToDate = false, .planStates = &noStates},
                                                   "Skipped",
                                                   "forward.fill",
                                                   0.65},
                                           RowCase{"DuringARunAtFullOpacity",
                                                   upToDate,
                                                   {.skipUpToDate = true,
                                                    .isInstalling = true,
                                                    .planStates = &runStates},
                                                   "Skipped",
                                                   "forward.fill",
                                                   1.0},
                                           RowCase{"DuringARunItsState",
                                                   fresh,
                                                   {.isInstalling = true, .planStates = &runStates},
                                                   "Installing…",
                                                   "arrow.triangle.2.circlepath",
                                                   1.0},
                                           RowCase{"DuringARunNoEntry",
                                                   deselected,
                                                   {.isInstalling = true, .planStates = &runStates},
                                                   "Skipped",
                                                   std::nullopt,
                                                   1.0},
                                           RowCase{"AfterARunDimmedAgain",
                                                   upToDate,
                                                   {.hasSummary = true, .planStates = &runStates},
                                                   "Skipped",
                                                   "forward.fill",
                                                   0.65}),
                         test::CaseLabel());

TEST(BatchInstallQueue, RowPartsFromThePlan) {
    // Mixes the selection values: two AU bundles that are on, a VST2 one switched off, and a VST3
    // one with no choice recorded.
    auto plan = test::planWith(
        "Synth Bundle.dmg/Synth.pkg",
        {bundle("/Library/Audio/Plug-Ins/Components/Synth.component", PlugInFormat::au, "2.0"),
         bundle("/Library/Audio/Plug-Ins/VST/Synth.vst", PlugInFormat::vst2, "2.0", std::nullopt,
                false),
         bundle("/Library/Audio/Plug-Ins/VST3/Synth.vst3", PlugInFormat::vst3, "2.0", std::nullopt,
                std::nullopt),
         bundle("/Library/Audio/Plug-Ins/Components/Synth FX.component", PlugInFormat::au, "2.0")});
    plan.isDragInstall = true;
    plan.requiresRestart = true;
    plan.notes = {"Installer asks for a restart.", "Includes a manager app."};
    // Built after the plan because it needs the plan's random id.
    const std::map<vessik::Uuid, PlanExecutionState> states{
        {plan.id, PlanExecutionState::failed("Installer failed (1) — disk full. Aborting.")}};

    // The failure shows whenever it is recorded, even before the badge would show it.
    const auto row = planRow(plan, {.planStates = &states, .enabledFormats = &allFormats});
    // Neither isInstalling nor hasSummary is set, so the badge still describes the plan, none of
    // whose bundles has an installed version.
    EXPECT_EQ(row.badge.text, "New");
    // Four bundles give two pills: the two AU bundles share one, the switched-off VST2 gets none,
    // and the undecided VST3 still counts.
    EXPECT_EQ(row.formatPills, (std::vector<QString>{"AU", "VST3"}));
    EXPECT_EQ(row.dragCopyPill, (PillContent{"Drag-Copy", Tint::purple, std::nullopt}));
    EXPECT_EQ(row.restartPill, (PillContent{"Restart", Tint::orange, "arrow.counterclockwise"}));
    // Unlike the pills, the target list keeps the switched-off bundle.
    EXPECT_EQ(row.targets.size(), 4u);
    EXPECT_FALSE(row.vendorDefaultsLine);
    EXPECT_EQ(row.notes.size(), 2u);
    EXPECT_EQ(row.failureMessage, "Installer failed (1) — disk full. Aborting.");

    // This plan gets its own id, so the failure recorded in the same map must not show up on its
    // row.
    const auto bare = planRow(test::planWith("Vendor.pkg", {}),
                              {.planStates = &states, .enabledFormats = &allFormats});
    // An empty bundle list is what brings up this line; the plan above has bundles and goes
    // without it.
    EXPECT_EQ(bare.vendorDefaultsLine, "Vendor defaults — no plugin version metadata listed; "
                                       "verify in your DAW after install.");
    EXPECT_TRUE(bare.formatPills.empty());
    EXPECT_FALSE(bare.dragCopyPill || bare.restartPill || bare.failureMessage);
}

} // namespace
} // namespace bramlet
