/*
 * Covers two questions asked of a set of install plans: which inputs claim the same bundle, and
 * which findings still need attention. Conflicts come back as one sentence per source item.
 * Findings are taken from the first list of plans and weighed against the second; with an empty
 * second list, the version on disk decides. Both checks depend on matching paths and comparing
 * versions, so the rows mix letter case, trailing zeros and versions with letters.
 */
#include "Vessik/inspection/CrossPlanConflicts.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/MacRoot.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vessik;
using Conflicts = std::map<std::string, std::string>;

// The selection has three states: chosen, deselected, and unknown when it is empty.
BundleTarget bundle(std::string path, std::string version, std::optional<bool> selected) {
    return BundleTarget{.path = std::move(path),
                        .format = PlugInFormat::vst3,
                        .targetVersion = std::move(version),
                        .selected = selected};
}

// The random id keeps two plans distinct even when they share a source item, as two packages on
// one disk image do.
InstallPlan plan(std::string source, std::string label, std::vector<BundleTarget> bundles,
                 std::vector<Finding> findings = {}) {
    return InstallPlan{.id = Uuid::random(),
                       .sourceItemName = std::move(source),
                       .label = std::move(label),
                       .bundles = std::move(bundles),
                       .findings = std::move(findings)};
}

const std::string foo = "/Library/Audio/Plug-Ins/VST3/Foo.vst3";
// This path sorts before foo, which decides the text for B.pkg when it takes part in both
// conflicts.
const std::string bar = "/Library/Audio/Plug-Ins/VST3/Bar.vst3";

TEST(CrossPlanConflicts, Claims) {
    struct Row {
        const char* name;
        std::vector<InstallPlan> plans;
        Conflicts conflicts;
    };
    // The map key is the source item name, while the sentence uses plan labels. That is why two
    // plans from Bundle.dmg share one entry, yet both labels appear in it. An unknown selection
    // still claims its bundle; a deselected one does not.
    const Row rows[] = {
        {"no plans", {}, {}},
        {"two inputs, one bundle",
         {plan("A.pkg", "A.pkg", {bundle(foo, "1.2", true)}),
          plan("B.pkg", "B.pkg", {bundle(foo, "1.3", std::nullopt)})},
         {{"A.pkg", "Foo.vst3 is in A.pkg (1.2) and B.pkg (1.3). Keep one."},
          {"B.pkg", "Foo.vst3 is in A.pkg (1.2) and B.pkg (1.3). Keep one."}}},
        {"a deselected bundle never conflicts",
         {plan("A.pkg", "A.pkg", {bundle(foo, "1.2", false)}),
          plan("B.pkg", "B.pkg", {bundle(foo, "1.3", true)})},
         {}},
        {"letter case differs; each text spells its own name",
         {plan("A.pkg", "A.pkg", {bundle(foo, "1.2", std::nullopt)}),
          plan("B.pkg", "B.pkg", {bundle("/Library/Audio/Plug-Ins/VST3/FOO.vst3", "1.3", true)})},
         {{"A.pkg", "Foo.vst3 is in A.pkg (1.2) and B.pkg (1.3). Keep one."},
          {"B.pkg", "FOO.vst3 is in A.pkg (1.2) and B.pkg (1.3). Keep one."}}},
        {"a plan never conflicts with itself",
         {plan("A.pkg", "A.pkg", {bundle(foo, "1.2", true), bundle(foo, "1.3", true)})},
         {}},
        {"two plans of one disk image give one entry",
         {plan("Bundle.dmg", "Bundle.dmg/One.pkg", {bundle(foo, "1.0", true)}),
          plan("Bundle.dmg", "Bundle.dmg/Two.pkg", {bundle(foo, "1.1", true)}),
          plan("C.pkg", "C.pkg", {bundle(foo, "1.2", true)})},
         {{"Bundle.dmg", "Foo.vst3 is in Bundle.dmg/One.pkg (1.0) and Bundle.dmg/Two.pkg (1.1) "
                         "and C.pkg (1.2). Keep one."},
          {"C.pkg", "Foo.vst3 is in Bundle.dmg/One.pkg (1.0) and Bundle.dmg/Two.pkg (1.1) and "
                    "C.pkg (1.2). Keep one."}}},
        {"in two conflicts, the first path in sorted order names the text",
         {plan("A.pkg", "A.pkg", {bundle(foo, "1", true)}),
          plan("B.pkg", "B.pkg", {bundle(foo, "2", true), bundle(bar, "2", true)}),
          plan("C.pkg", "C.pkg", {bundle(bar, "3", true)})},
         {{"A.pkg", "Foo.vst3 is in A.pkg (1) and B.pkg (2). Keep one."},
          {"B.pkg", "Bar.vst3 is in B.pkg (2) and C.pkg (3). Keep one."},
          {"C.pkg", "Bar.vst3 is in B.pkg (2) and C.pkg (3). Keep one."}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PackageInspector::findCrossPlanConflicts(row.plans), row.conflicts);
    }
}

Finding finding(Finding::Kind kind, std::optional<std::string> path, std::string target,
                std::optional<std::string> current = "1.0", std::string label = "P.pkg") {
    return Finding{.kind = kind,
                   .packageLabel = std::move(label),
                   .path = std::move(path),
                   .currentVersion = std::move(current),
                   .targetVersion = std::move(target)};
}

TEST(OutstandingFindings, AgainstTheBatch) {
    using K = Finding::Kind;
    struct Row {
        std::string offered;
        std::optional<bool> selected;
        std::string wanted;
        bool outstanding;
    };
    // 2.1.0 equals 2.1, and 2.0.9 is lower because its second number is 0 against 1. A version
    // with letters settles a finding when the wanted text is identical; against 2.0 it cannot be
    // ordered in either direction, so the finding stays. An unknown selection does not settle
    // anything here, although it does count as a claim in a conflict. An empty wanted version
    // stays outstanding as well.
    const Row rows[] = {
        {"2.1", true, "2.1", false},
        {"2.1.0", true, "2.1", false},
        {"2.2", true, "2.1", false},
        {"2.0.9", true, "2.1", true},
        {"2.2", std::nullopt, "2.1", true},
        {"2.0b1", true, "2.0b1", false},
        {"2.0b1", true, "2.0", true},
        {"2.0", true, "2.0b1", true},
        {"2.0", true, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offered + " for " + row.wanted);
        // The offered path is the lower-case spelling of foo, so the settled rows also prove that
        // paths match without letter case.
        const std::vector<InstallPlan> plans = {
            plan("A.pkg", "A.pkg", {}, {finding(K::skipped, foo, row.wanted)}),
            plan("B.pkg", "B.pkg",
                 {bundle("/library/audio/plug-ins/vst3/foo.vst3", row.offered, row.selected)})};
        EXPECT_EQ(PackageInspector::outstandingFindings(plans, plans).size(),
                  row.outstanding ? 1u : 0u);
    }
    const std::vector<InstallPlan> none;
    EXPECT_TRUE(PackageInspector::outstandingFindings(none, none).empty());
}

TEST(OutstandingFindings, MergedBySubjectAndSorted) {
    using K = Finding::Kind;
    // Findings about one path collapse into one. For beta the higher target, 1.7, wins. The two
    // gammas differ in letter case and have equal versions, so the first stays. For delta, 1.6b
    // cannot be ordered against 1.5, so the first stays again, together with its kind.
    const std::vector<InstallPlan> plans = {
        plan("A.pkg", "A.pkg", {},
             {finding(K::review, "/L/beta.vst3", "1.5"), finding(K::review, "/L/beta.vst3", "1.7"),
              finding(K::review, "/L/gamma.vst3", "1.5"),
              finding(K::review, "/L/Gamma.vst3", "1.5.0"),
              finding(K::review, "/L/delta.vst3", "1.5"),
              finding(K::skipped, "/L/delta.vst3", "1.6b")}),
        plan(
            "B.pkg", "B.pkg", {},
            {finding(K::skipped, "/L/Zeta.vst3", "1.0"), finding(K::review, "/L/Alpha.vst3", "3")}),
    };
    const std::vector<Finding> result = PackageInspector::outstandingFindings(plans, plans);
    std::vector<std::string> seen;
    for (const Finding& f : result) {
        seen.push_back(f.displayName() + " " + f.targetVersion);
    }
    // Skipped findings come before those to review, and names are sorted within a kind. Zeta
    // therefore leads, and delta would stand in front of it had its skipped finding been kept.
    EXPECT_EQ(seen, (std::vector<std::string>{"Zeta.vst3 1.0", "Alpha.vst3 3", "beta.vst3 1.7",
                                              "delta.vst3 1.5", "gamma.vst3 1.5"}));
}

TEST(OutstandingFindings, AgainstTheDiskAfterARun) {
    bramlet::test::MacRoot mac;
    const std::string onDisk = bramlet::test::BundleBuilder(mac.home() / "Foo.vst3")
                                   .value("CFBundleShortVersionString", "3.0")
                                   .build()
                                   .string();
    using K = Finding::Kind;
    struct Row {
        std::string wanted;
        bool outstanding;
    };
    // With 3.0 installed, a wanted 3 is equal and 2.9 is lower, so both are settled, while 3.0.1
    // is still higher than what is on disk.
    for (const Row& row : {Row{"3", false}, Row{"2.9", false}, Row{"3.0.1", true}}) {
        SCOPED_TRACE(row.wanted);
        const std::vector<InstallPlan> plans = {
            plan("A.pkg", "A.pkg", {}, {finding(K::skipped, onDisk, row.wanted, "1.0")})};
        const std::vector<Finding> result = PackageInspector::outstandingFindings(plans, {});
        // This must stop the test on a mismatch, because the first element is read below.
        ASSERT_EQ(result.size(), row.outstanding ? 1u : 0u);
        if (row.outstanding) {
            // The finding was created with 1.0; the version read from the bundle replaces it.
            EXPECT_EQ(result[0].currentVersion, "3.0");
        }
    }
    // Without a path there is no bundle to read, so the finding is kept and its recorded 0.9 is
    // cleared rather than shown as current.
    const std::vector<InstallPlan> packageOnly = {
        plan("A.pkg", "A.pkg", {}, {finding(K::unconfirmed, std::nullopt, "1.0", "0.9")})};
    const std::vector<Finding> result = PackageInspector::outstandingFindings(packageOnly, {});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].currentVersion, std::nullopt);
}

} // namespace
