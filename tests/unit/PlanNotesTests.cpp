/*
 * Checks what appendPlanNotes makes of a plan's bundle targets: the log lines, the findings and
 * notes stored in the plan, and the problems that refuse it. Rows build targets with target() and
 * pass them to finish(), which makes one call on a fresh plan and collects log, error text and
 * changed plan in an Outcome. Since finish() catches the refusal, a test can also see what was
 * logged before it. The order of findings is tested on its own, without a plan.
 */
#include "Vessik/inspection/PlanNotes.hpp"

#include "tests/support/ProblemOf.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using bramlet::test::problemIfAny;

using namespace vessik;
using PackageInspector::appendPlanNotes;

const std::set<PlugInFormat> allFormats(allPlugInFormats.begin(), allPlugInFormats.end());

// Builds the three installed states from one argument. No value means not installed,
// "<unreadable>" means installed with no known version (exists is true, currentVersion empty), and
// other text is the installed version. An empty selected stands for a choice that is not known,
// which the log words as "may depend on installer options".
BundleTarget target(std::string name, PlugInFormat format, std::optional<std::string> current,
                    std::string offered, std::optional<bool> selected,
                    std::vector<std::string> others = {}) {
    const bool exists = current.has_value() && *current != "<unreadable>";
    return BundleTarget{.path = "/Library/Audio/Plug-Ins/X/" + name,
                        .format = format,
                        .targetVersion = std::move(offered),
                        .exists = exists || current == "<unreadable>",
                        .currentVersion = exists ? current : std::nullopt,
                        .selected = selected,
                        .otherVersions = std::move(others)};
}

// The plan is kept as the call left it, also after a refusal, so tests can look at the findings
// and notes added to it.
struct Outcome {
    std::vector<std::string> log;
    std::string error; // empty: nothing thrown
    InstallPlan plan;
};

Outcome finish(std::vector<BundleTarget> bundles, std::set<PlugInFormat> enabled = allFormats,
               bool restart = false) {
    Outcome outcome;
    outcome.plan = InstallPlan{.label = "Synth.pkg", .bundles = std::move(bundles)};
    outcome.plan.requiresRestart = restart;
    // problemIfAny gives no value when nothing was thrown, and value_or turns that into the empty
    // string. The lambda works on outcome by reference, so lines logged before a throw survive.
    outcome.error = problemIfAny([&] {
                        appendPlanNotes(outcome.plan, enabled, [&](const std::string& line) {
                            outcome.log.push_back(line);
                        });
                    }).value_or("");
    return outcome;
}

constexpr auto vst3 = PlugInFormat::vst3;
constexpr auto au = PlugInFormat::au;
constexpr auto clap = PlugInFormat::clap;

TEST(PlanNotes, TargetLines) {
    struct Row {
        const char* name;
        BundleTarget target;
        std::string line;
    };
    // Versions are compared by number where possible: 1.0 and 1.0.0 are the same, while 1.0b3
    // cannot be ranked against 1.0. That case gets a remark in the line and is not refused as a
    // downgrade. Remarks add up, as the unreadable row shows with two of them.
    const Row rows[] = {
        {"new, may depend", target("X.vst3", vst3, std::nullopt, "2.0", std::nullopt, {"1.9"}),
         "  X.vst3   new → 2.0 or 1.9   (may depend on installer options)"},
        {"update", target("X.vst3", vst3, "1.0", "1.1", true), "  X.vst3   1.0 → 1.1"},
        {"same numerically", target("X.vst3", vst3, "1.0", "1.0.0", true),
         "  X.vst3   1.0 → 1.0.0   (already this version)"},
        {"beta installed", target("X.vst3", vst3, "1.0b3", "1.0", true),
         "  X.vst3   1.0b3 → 1.0   (cannot tell which is newer)"},
        {"unreadable installed", target("X.vst3", vst3, "<unreadable>", "1.0", std::nullopt),
         "  X.vst3   unreadable version → 1.0   (may depend on installer options)   (cannot tell "
         "which is newer)"},
        {"deselected, newer offered", target("X.vst3", vst3, "1.5", "2.0", false),
         "  X.vst3   stays at 1.5. This package has 2.0 but leaves VST3 unchecked."},
        {"deselected, same installed", target("X.vst3", vst3, "2.0", "2.0", false),
         "  X.vst3   stays at 2.0. Not selected, no update missed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = finish({row.target});
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.log, std::vector<std::string>{row.line});
    }
}

// Only a missed update becomes a finding: A stays at 1.5 while the package has 2.0. B already has
// 2.0, so it gets a line but no finding. C is deselected, not installed and of an enabled format,
// so it leaves no trace at all. D gets its line because CLAP is not in the enabled set.
TEST(PlanNotes, DeselectedTargetsAndTheirFindings) {
    const Outcome outcome = finish({target("A.vst3", vst3, "1.5", "2.0", false),
                                    target("B.vst3", vst3, "2.0", "2.0", false),
                                    target("C.vst3", vst3, std::nullopt, "2.0", false),
                                    target("D.clap", clap, std::nullopt, "", false)},
                                   {vst3});
    EXPECT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.plan.findings.size(), 1u);
    EXPECT_EQ(outcome.plan.findings[0].kind, Finding::Kind::skipped);
    EXPECT_EQ(outcome.plan.findings[0].path, "/Library/Audio/Plug-Ins/X/A.vst3");
    EXPECT_EQ(outcome.log,
              (std::vector<std::string>{
                  "  A.vst3   stays at 1.5. This package has 2.0 but leaves VST3 unchecked.",
                  "  B.vst3   stays at 2.0. Not selected, no update missed.",
                  "  D.clap   skipped (CLAP unchecked)."}));
}

TEST(PlanNotes, Refusals) {
    struct Row {
        const char* name;
        std::vector<BundleTarget> targets;
        std::set<PlugInFormat> enabled;
        bool restart;
        std::string error;
        std::vector<std::string> log;
    };
    // The two refusals come at different moments. Unchecked formats stop the plan before any line
    // is logged, and a target with unknown selection (AU) counts as much as a selected one (CLAP).
    // A downgrade is thrown only after the target lines and the restart line. Every older offer is
    // listed, so 3.0 against 2.0 and 2.5 gives two entries.
    const Row rows[] = {
        {"unchecked formats may be installed",
         {target("A.component", au, std::nullopt, "1.0", std::nullopt),
          target("A.clap", clap, std::nullopt, "1.0", true),
          target("A.vst3", vst3, std::nullopt, "1.0", true)},
         {vst3},
         false,
         "Cannot rule out installing unchecked formats (AU, CLAP). Review this package manually "
         "or enable those formats.",
         {}},
        {"one downgrade",
         {target("X.vst3", vst3, "2.0", "1.5", true)},
         allFormats,
         false,
         "Possible downgrade — X.vst3 2.0 → 1.5",
         {"  X.vst3   2.0 → 1.5"}},
        {"two offered versions, both older",
         {target("X.vst3", vst3, "3.0", "2.0", std::nullopt, {"2.5"})},
         allFormats,
         true,
         "Possible downgrade — X.vst3 3.0 → 2.0 / X.vst3 3.0 → 2.5",
         {"  X.vst3   3.0 → 2.0 or 2.5   (may depend on installer options)",
          "  Asks for a restart afterward."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = finish(row.targets, row.enabled, row.restart);
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(outcome.log, row.log);
    }
}

// The note is stored without indentation and logged with two leading spaces. A plan with no
// targets is not refused.
TEST(PlanNotes, NoTargetsGetTheVendorDefaultsNote) {
    const Outcome outcome = finish({});
    const std::string note =
        "Vendor defaults. No plugin versions listed, so check this one in your DAW.";
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.plan.notes, std::vector<std::string>{note});
    EXPECT_EQ(outcome.log, std::vector<std::string>{"  " + note});
}

// Skipped findings come first whatever their name, so zeta leads. The rest go by display name
// without regard to case, and a finding with no path uses its package label. By plain byte order
// "Middle.pkg" would come before "beta.component", because capitals sort lower.
TEST(FindingOrder, SkippedFirstThenNameIgnoringCase) {
    auto finding = [](Finding::Kind kind, std::optional<std::string> path, std::string label) {
        return Finding{.kind = kind, .packageLabel = std::move(label), .path = std::move(path)};
    };
    using K = Finding::Kind;
    std::vector<Finding> findings = {
        finding(K::review, "/L/beta.component", "P.pkg"),
        finding(K::unconfirmed, std::nullopt, "Middle.pkg"),
        finding(K::review, "/L/Alpha.vst3", "P.pkg"),
        finding(K::skipped, "/L/zeta.vst3", "P.pkg"),
    };
    std::sort(findings.begin(), findings.end(), PackageInspector::findingPrecedes);
    std::vector<std::string> names;
    for (const Finding& f : findings) {
        names.push_back(f.displayName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zeta.vst3", "Alpha.vst3", "beta.component",
                                               "Middle.pkg"}));
    // std::sort requires a strict order, in which no element precedes itself; a comparison built
    // on <= would break that and make the sort undefined.
    EXPECT_FALSE(PackageInspector::findingPrecedes(findings[1], findings[1]));
}

} // namespace
