/*
 * Exercises the check made after an installer has run: the versions found on disk are compared
 * with those the plan promised. What a mismatch means depends on the target's selection: a
 * selected target makes the whole verification fail, an undecided one yields a finding for the
 * user, and a deselected one is passed over. The fixture builds real bundles below a temporary
 * root and hands that root's VST3 folder to the functions under test. A separate test covers which
 * paths may be looked at in the first place.
 */
#include "Vessik/inspection/InstallVerification.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace vessik;
using bramlet::test::BundleBuilder;
using bramlet::test::MacRoot;
using bramlet::test::problemIfAny;
namespace fs = std::filesystem;

// GoogleTest constructs the fixture anew for each test, so each starts with an empty root and
// bundles of one test cannot be found by another.
class VerifyInstalled : public ::testing::Test {
protected:
    // Installs a bundle with the given version (none: a bundle without Info.plist).
    std::string installed(const std::string& name, std::optional<std::string> version) {
        BundleBuilder builder(mac.path("/Library/Audio/Plug-Ins/VST3") / name);
        if (version) {
            builder.value("CFBundleShortVersionString", *version);
        } else {
            // The Info.plist is present here but cannot be parsed, which verification words as "an
            // unreadable version" and not as "nothing".
            builder.rawInfoPlist("not a property list");
        }
        return builder.build().string();
    }
    // Only forms the path where a bundle of that name would be; nothing is created or removed.
    std::string missing(const std::string& name) {
        return (mac.path("/Library/Audio/Plug-Ins/VST3") / name).string();
    }
    // The selection has three states: true, false, and none when it is unknown whether the
    // installer would pick the target. Other versions are further ones the package offers for the
    // same path.
    static BundleTarget target(std::string path, std::string version, std::optional<bool> selected,
                               std::vector<std::string> others = {}) {
        return BundleTarget{.path = std::move(path),
                            .format = PlugInFormat::vst3,
                            .targetVersion = std::move(version),
                            .selected = selected,
                            .otherVersions = std::move(others)};
    }
    static InstallPlan plan(std::vector<BundleTarget> bundles) {
        return InstallPlan{
            .id = Uuid::random(), .label = "Synth.pkg", .bundles = std::move(bundles)};
    }
    std::vector<fs::path> folders() const { return {mac.path("/Library/Audio/Plug-Ins/VST3")}; }
    // A verification that passes returns "no failure", so an unexpected success shows up as a
    // plain text mismatch in the comparing test.
    std::string failure(const InstallPlan& plan) const {
        return problemIfAny([&] { PackageInspector::verifyInstalled(plan, folders()); })
            .value_or("no failure");
    }

    MacRoot mac;
};

TEST_F(VerifyInstalled, SelectedTargets) {
    struct Row {
        const char* onDisk; // nullptr: missing; "": unreadable Info.plist
        const char* promised;
        const char* failure; // nullptr: verified
    };
    // Versions match by meaning, not by text: "1.0.0" satisfies "1.0". A beta does not stand for
    // its release, and a newer version than promised is a mismatch too, as with 2.1 for 2.0.
    const Row rows[] = {
        {"1.0.0", "1.0", nullptr},
        {"1.0b2", "1.0b2", nullptr},
        {"1.0b2", "1.0", "A.vst3 expected 1.0, found 1.0b2"},
        {"2.1", "2.0", "A.vst3 expected 2.0, found 2.1"},
        {nullptr, "2.0", "A.vst3 expected 2.0, found nothing"},
        {"", "2.0", "A.vst3 expected 2.0, found an unreadable version"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.promised + std::string(" / ") + (row.onDisk ? row.onDisk : "missing"));
        // The rows share one bundle path. Without this, the row for a missing bundle would still
        // find version 2.1 from the row before it.
        fs::remove_all(missing("A.vst3"));
        std::string path = missing("A.vst3");
        if (row.onDisk) {
            // An empty string in the table turns into no version, which makes the helper write the
            // unreadable Info.plist.
            path = installed("A.vst3",
                             *row.onDisk ? std::optional<std::string>(row.onDisk) : std::nullopt);
        }
        const InstallPlan subject = plan({target(path, row.promised, true)});
        if (!row.failure) {
            const auto [count, findings] = PackageInspector::verifyInstalled(subject, folders());
            EXPECT_EQ(count, 1);
            EXPECT_TRUE(findings.empty());
        } else {
            EXPECT_EQ(failure(subject),
                      std::string("Installer finished but verification failed — ") + row.failure);
        }
    }
}

TEST_F(VerifyInstalled, UnknownSelectionBecomesFindingsNotFailures) {
    const std::string right = installed("Right.vst3", "3.0");
    const std::string other = installed("Other.vst3", "1.2");
    const std::string several = installed("Several.vst3", "2.0");
    // Four outcomes for targets that are not known to be selected: 3.0 matches 3.0.0 and counts as
    // verified, 1.2 against 1.3 becomes a finding, a target with several offered versions becomes
    // one even though 2.0 is in place, and the deselected target is ignored although its bundle is
    // missing.
    const InstallPlan subject = plan({
        target(right, "3.0.0", std::nullopt),
        target(other, "1.3", std::nullopt),
        target(several, "2.0", std::nullopt, {"1.9"}),
        target(missing("Off.vst3"), "1.0", false),
    });

    const auto [count, findings] = PackageInspector::verifyInstalled(subject, folders());

    // Only the matching target counts. The one with several versions is reported and so not
    // counted as well.
    EXPECT_EQ(count, 1);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0], (Finding{.kind = Finding::Kind::unconfirmed,
                                    .packageLabel = "Synth.pkg",
                                    .format = PlugInFormat::vst3,
                                    .path = other,
                                    .currentVersion = "1.2",
                                    .targetVersion = "1.3",
                                    .reason = "It was unclear whether the installer would select "
                                              "this format.",
                                    .step = "Check its version in your DAW or in Finder."}));
    EXPECT_EQ(findings[1].path, several);
    EXPECT_EQ(findings[1].currentVersion, "2.0");
    // The finding lists each offered version, the target's own first.
    EXPECT_EQ(findings[1].targetVersion, "2.0 or 1.9");
    EXPECT_EQ(findings[1].reason, "The package offers several versions for this plugin.");
}

TEST_F(VerifyInstalled, FailuresJoinInTargetOrderAndDropFindings) {
    // B stands before A to show that the message follows the plan's order and is not sorted. C has
    // an unknown selection and would give a finding, but a failure ends the verification with the
    // message alone, so C is not mentioned.
    const InstallPlan subject = plan({
        target(missing("B.vst3"), "1.0", true),
        target(installed("C.vst3", "1.0"), "2.0", std::nullopt),
        target(installed("A.vst3", "0.9"), "1.0", true),
    });
    EXPECT_EQ(failure(subject), "Installer finished but verification failed — B.vst3 expected "
                                "1.0, found nothing / A.vst3 expected 1.0, found 0.9");
}

// Only paths below a plug-in folder by plain names, with no link on the way down to the
// Info.plist, are looked at.
TEST_F(VerifyInstalled, OnlyPathsInsideThePlugInFoldersAreVerifiable) {
    const fs::path vst3 = mac.path("/Library/Audio/Plug-Ins/VST3");
    // A real folder outside the plug-in folder. The links below lead to it at three depths: the
    // bundle itself, the vendor folder above it, and Contents inside it.
    const fs::path elsewhere = mac.path("/private/var/root/Real.vst3");
    fs::create_directories(elsewhere / "Contents");
    fs::create_directories(vst3 / "Vendor");
    fs::create_symlink(elsewhere, vst3 / "Linked.vst3");
    fs::create_symlink(mac.path("/private/var/root"), vst3 / "LinkedVendor");
    fs::create_directories(vst3 / "Inner.vst3");
    fs::create_symlink(elsewhere / "Contents", vst3 / "Inner.vst3" / "Contents");
    const std::string base = vst3.string();
    // On a volume that tells letter case apart this is another folder, here a link elsewhere.
    std::string lower = base;
    // Replaces the last four characters, "VST3", so that the path differs from the allowed folder
    // in letter case only.
    lower.replace(lower.size() - 4, 4, "vst3");
    fs::create_symlink(mac.path("/private/var/root"), lower);
    // A.vst3 does not exist, yet its path is verifiable: a missing bundle has to get as far as
    // being reported as missing. The folder itself is no target, and "VST3x" shows that the prefix
    // must end at a slash. Dots, double or trailing slashes and control characters are refused as
    // written and not tidied up first.
    const struct {
        std::string path;
        bool verifiable;
    } rows[] = {
        {base + "/A.vst3", true},
        {base + "/Vendor/A.vst3", true},
        {lower + "/A.vst3", false},
        {lower + "/Real.vst3", false},
        {base, false},
        {base + "/", false},
        {base + "x/A.vst3", false},
        {base + "/../VST/A.vst", false},
        {base + "/./A.vst3", false},
        {base + "//A.vst3", false},
        {base + "/A.vst3/", false},
        {base + "/A\n.vst3", false},
        {base + "/Linked.vst3", false},
        {base + "/LinkedVendor/Real.vst3", false},
        {base + "/Inner.vst3", false},
        {elsewhere.string(), false},
        {"/etc/shadow", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PackageInspector::isVerifiablePath(row.path, folders()), row.verifiable)
            << row.path;
    }
}

TEST_F(VerifyInstalled, PlanWithoutBundles) {
    // With nothing to compare, the result is neither a failure nor a silent success: the count is
    // 0 and one finding speaks for the package as a whole, so it carries no path, format or
    // version.
    const auto [count, findings] = PackageInspector::verifyInstalled(plan({}), folders());
    EXPECT_EQ(count, 0);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0], (Finding{.kind = Finding::Kind::unconfirmed,
                                    .packageLabel = "Synth.pkg",
                                    .reason = "The package lists no readable plugin versions.",
                                    .step = "Check its version in your DAW or in Finder."}));
}

} // namespace
