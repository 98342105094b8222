#include "app/models/batch/InstallQueuePresenter.hpp"

#include "tests/models/BatchPresenterSamples.hpp"
#include "tests/support/app/QtPrinting.hpp"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace bramlet {
namespace {

using namespace InstallQueuePresenter;
using test::bundle;
using vessik::PlugInFormat;

const std::set<PlugInFormat> allFormats(vessik::allPlugInFormats.begin(),
                                        vessik::allPlugInFormats.end());

TEST(BatchInstallQueue, TargetLines) {
    std::set<PlugInFormat> noVst2 = allFormats;
    noVst2.erase(PlugInFormat::vst2);
    const struct {
        vessik::BundleTarget target;
        const std::set<PlugInFormat>* formats;
        TargetLine expected;
    } cases[] = {
        {bundle("/Library/Audio/Plug-Ins/VST3/Reverb.vst3", PlugInFormat::vst3, "1.3.0", "1.2.0"),
         &allFormats,
         {"Reverb.vst3", "1.2.0 → 1.3.0", Tint::primary, false}},
        {[] {
             auto target =
                 bundle("/Library/Audio/Plug-Ins/CLAP/Synth.clap", PlugInFormat::clap, "2.0");
             target.otherVersions = {"2.1"};
             return target;
         }(),
         &allFormats,
         {"Synth.clap", "new → 2.0 or 2.1", Tint::primary, false}},
        // The same version, however it is written, is drawn quietly.
        {bundle("/Library/Audio/Plug-Ins/VST3/Reverb.vst3", PlugInFormat::vst3, "1.2", "1.2.0"),
         &allFormats,
         {"Reverb.vst3", "1.2.0 → 1.2", Tint::secondary, false}},
        // Installed, version unreadable, left to the installer's own choice.
        {bundle("/Library/Audio/Plug-Ins/Components/Reverb.component", PlugInFormat::au, "1.3",
                std::nullopt, std::nullopt, true),
         &allFormats,
         {"Reverb.component", "unreadable → 1.3", Tint::primary, true}},
        // Switched off while the format is allowed: the installer leaves it.
        {bundle("/Library/Audio/Plug-Ins/VST3/Reverb.vst3", PlugInFormat::vst3, "1.3", "1.2",
                false),
         &allFormats,
         {"Reverb.vst3", "stays at 1.2 (unchecked; pkg has 1.3)", Tint::secondary, false}},
        {bundle("/Library/Audio/Plug-Ins/VST3/Reverb.vst3", PlugInFormat::vst3, "1.3", std::nullopt,
                false),
         &allFormats,
         {"Reverb.vst3", "stays at new (unchecked; pkg has 1.3)", Tint::secondary, false}},
        // Switched off because the user unchecked the format.
        {bundle("/Library/Audio/Plug-Ins/VST/Reverb.vst", PlugInFormat::vst2, "1.3", "1.2", false),
         &noVst2,
         {"Reverb.vst", "skipped (VST2 unchecked)", Tint::secondary, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(targetLine(c.target, *c.formats), c.expected) << c.expected.text.toStdString();
    }
}

TEST(BatchInstallQueue, HeadlineCountsInstallableOfAllPlans) {
    EXPECT_EQ(headline(3, 5), "Install Queue (3 of 5 selected)");
    EXPECT_EQ(headline(0, 2), "Install Queue (0 of 2 selected)");
}

struct RowCase {
    const char* name;
    vessik::InstallPlan plan;
    QueueInputs inputs;
    const char* badge;
    std::optional<QString> symbol;
    double opacity;
};

TEST(BatchInstallQueue, RowBadgeAndDimmingThroughTheRun) {
    const auto upToDate = test::upToDatePlan("Current");
    const auto deselected = test::deselectedPlan("Off");
    const auto fresh = test::newPlan("Fresh");
    const std::map<vessik::Uuid, PlanExecutionState> states{
        {upToDate.id, PlanExecutionState::skippedUpToDate()},
        {fresh.id, PlanExecutionState::installing()},
    };
    const std::map<vessik::Uuid, PlanExecutionState> none;
    const RowCase cases[] = {
        {"excluded before a run",
         upToDate,
         {.skipUpToDate = true, .planStates = &none},
         "Skipped",
         "forward.fill",
         0.65},
        {"up to date, not skipped",
         upToDate,
         {.skipUpToDate = false, .planStates = &none},
         "Up to Date",
         "checkmark",
         1.0},
        {"every target off",
         deselected,
         {.skipUpToDate = false, .planStates = &none},
         "Skipped",
         "forward.fill",
         0.65},
        {"during a run, full opacity",
         upToDate,
         {.skipUpToDate = true, .isInstalling = true, .planStates = &states},
         "Skipped",
         "forward.fill",
         1.0},
        {"during a run, its state",
         fresh,
         {.isInstalling = true, .planStates = &states},
         "Installing…",
         "arrow.triangle.2.circlepath",
         1.0},
        {"during a run, no entry",
         deselected,
         {.isInstalling = true, .planStates = &states},
         "Skipped",
         std::nullopt,
         1.0},
        {"after a run, dimmed again",
         upToDate,
         {.hasSummary = true, .planStates = &states},
         "Skipped",
         "forward.fill",
         0.65},
    };
    for (const auto& c : cases) {
        QueueInputs inputs = c.inputs;
        inputs.enabledFormats = &allFormats;
        const auto row = planRow(c.plan, inputs);
        EXPECT_EQ(row.badge.text, QString::fromUtf8(c.badge)) << c.name;
        EXPECT_EQ(row.badge.symbol, c.symbol) << c.name;
        EXPECT_DOUBLE_EQ(row.opacity, c.opacity) << c.name;
        EXPECT_EQ(row.labelTint, row.excluded ? Tint::secondary : Tint::primary) << c.name;
    }
}

TEST(BatchInstallQueue, RowPartsFromThePlan) {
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
    const std::map<vessik::Uuid, PlanExecutionState> states{
        {plan.id, PlanExecutionState::failed("Installer failed (1) — disk full. Aborting.")}};

    // The failure shows whenever it is recorded, even before the badge would show it.
    const auto row = planRow(plan, {.planStates = &states, .enabledFormats = &allFormats});
    EXPECT_EQ(row.badge.text, "New");
    EXPECT_EQ(row.formatPills, (std::vector<QString>{"AU", "VST3"}));
    EXPECT_EQ(row.dragCopyPill, (PillContent{"Drag-Copy", Tint::purple, std::nullopt}));
    EXPECT_EQ(row.restartPill, (PillContent{"Restart", Tint::orange, "arrow.counterclockwise"}));
    EXPECT_EQ(row.targets.size(), 4u);
    EXPECT_FALSE(row.vendorDefaultsLine);
    EXPECT_EQ(row.notes.size(), 2u);
    EXPECT_EQ(row.failureMessage, "Installer failed (1) — disk full. Aborting.");

    const auto bare = planRow(test::planWith("Vendor.pkg", {}),
                              {.planStates = &states, .enabledFormats = &allFormats});
    EXPECT_EQ(bare.vendorDefaultsLine, "Vendor defaults — no plugin version metadata listed; "
                                       "verify in your DAW after install.");
    EXPECT_TRUE(bare.formatPills.empty());
    EXPECT_FALSE(bare.dragCopyPill || bare.restartPill || bare.failureMessage);
}

} // namespace
} // namespace bramlet
