// Package inspection on packages made by the package builder, with the installer stand-in
// answering for the choices in a fresh Mac root.
#include "Vessik/inspection/InstallerChoices.hpp"
#include "Vessik/inspection/PackageInspection.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/ProblemOf.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace PackageInspector = vessik::PackageInspector;
using namespace bramlet::test;
using vessik::BundleTarget;
using vessik::ChoiceSetting;
using vessik::InstallPlan;
using vessik::PlugInFormat;

constexpr const char* auFolder = "/Library/Audio/Plug-Ins/Components";
constexpr const char* vst3Folder = "/Library/Audio/Plug-Ins/VST3";
constexpr const char* vstFolder = "/Library/Audio/Plug-Ins/VST";

const std::set<PlugInFormat> allFormats(vessik::allPlugInFormats.begin(),
                                        vessik::allPlugInFormats.end());
// Leaves out VST2, which makes it the disabled format in the tests below. With a format disabled,
// inspection must know what a package installs; with all of them enabled it may fall back to the
// vendor's defaults.
const std::set<PlugInFormat> auAndVst3 = {PlugInFormat::au, PlugInFormat::vst3};

// Compared in full with the error text, so a change of wording in the inspector has to be made
// here too.
const std::string formatsUnknown = "Cannot determine which formats this package installs. "
                                   "Review it manually or enable all formats to use vendor "
                                   "defaults.";

// The identifier of each of these three components is what a choice lists in pkgRefs to be tied to
// it.
ComponentSpec au() {
    return pluginComponent("com.maker.synth.au", auFolder, "Synth.component", "1.2.0");
}
ComponentSpec vst3() {
    return pluginComponent("com.maker.synth.vst3", vst3Folder, "Synth.vst3", "1.2.0");
}
ComponentSpec vst2() {
    return pluginComponent("com.maker.synth.vst", vstFolder, "Synth.vst", "1.2.0");
}

// Sets only these three fields. Tests that need a choice to start deselected or to be locked
// change startSelected or enabled afterwards.
ChoiceSpec choice(std::string id, std::string title, std::vector<std::string> refs) {
    return {.id = std::move(id), .title = std::move(title), .pkgRefs = std::move(refs)};
}

class PackageInspection : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(planFolder); }

    // Writes to the same Synth.pkg each time, so a test can inspect several specs in turn, each
    // replacing the last.
    InstallPlan inspect(const PackageSpec& spec, const std::set<PlugInFormat>& enabled) {
        const fs::path package = mac.tmp() / "Synth.pkg";
        writePackage(package, spec);
        return inspectFile(package, enabled);
    }

    InstallPlan inspectFile(const fs::path& package, const std::set<PlugInFormat>& enabled) {
        // The fingerprint becomes part of the name of the choice file, choices-abc.plist.
        InstallPlan plan{.sourceItemName = "Synth.pkg",
                         .packagePath = package.string(),
                         .label = "Synth.pkg",
                         .fingerprintHex = "abc"};
        // Fills the plan in place. If it throws, the plan is lost and the caller gets only the
        // error, which failure() turns into text.
        PackageInspector::inspectPackage(plan, planFolder, enabled,
                                         [this](const std::string& line) { log.push_back(line); });
        return plan;
    }

    std::string failure(const PackageSpec& spec, const std::set<PlugInFormat>& enabled) {
        return problemOf([&] { inspect(spec, enabled); });
    }

    std::string real(const std::string& macPath) const { return mac.path(macPath).string(); }

    // Puts a bundle of the given version into the Mac root, so that inspection finds it as already
    // installed.
    void install(const std::string& macPath, const std::string& version) const {
        BundleBuilder(mac.path(macPath)).value("CFBundleShortVersionString", version).build();
    }

    // Must stay declared before planFolder, whose initializer calls mac.tmp().
    MacRoot mac;
    fs::path planFolder = mac.tmp() / "plugin-plan-TEST";
    std::vector<std::string> log;
};

TEST_F(PackageInspection, UnreadableMetadataUsesVendorDefaultsOnlyWithAllFormats) {
    const fs::path package = mac.tmp() / "Broken.pkg";
    writeFile(package, "not an archive at all");
    const InstallPlan plan = inspectFile(package, allFormats);
    ASSERT_EQ(plan.notes.size(), 1u);
    // Only the two ends of the note are compared; the reason in the brackets depends on what the
    // reader reports.
    EXPECT_TRUE(plan.notes[0].starts_with("Cannot read plugin versions ("));
    EXPECT_TRUE(plan.notes[0].ends_with("). Using vendor defaults."));
    // The log gets the same note, indented by two spaces, and nothing else.
    EXPECT_EQ(log, std::vector<std::string>{"  " + plan.notes[0]});
    EXPECT_TRUE(plan.bundles.empty());
    EXPECT_TRUE(plan.findings.empty());

    // The same file that gave a plan with a note is an error as soon as one format is disabled,
    // because nothing shows that the package leaves that format out.
    EXPECT_EQ(problemOf([&] { inspectFile(package, auAndVst3); }), formatsUnknown);
    EXPECT_EQ(mac.callCount("installer"), 0);
}

TEST_F(PackageInspection, WithoutBundlesOnlyAllFormatsGiveAPlan) {
    PackageSpec spec;
    // A component without any plug-in bundle. Its size and its restart request must still reach
    // the plan: 10 KB become 10240 bytes.
    ComponentSpec docs = {.identifier = "com.maker.docs",
                          .installLocation = "/Applications",
                          .installKBytes = "10",
                          .postinstallAction = "restart"};
    spec.components = {docs};
    EXPECT_EQ(failure(spec, auAndVst3), formatsUnknown);
    const InstallPlan plan = inspect(spec, allFormats);
    EXPECT_TRUE(plan.bundles.empty());
    EXPECT_EQ(plan.estimatedSizeBytes, 10 * 1024);
    EXPECT_TRUE(plan.requiresRestart);
}

TEST_F(PackageInspection, OnlyDisabledFormatsDeselectsEverything) {
    PackageSpec spec;
    ComponentSpec vst = vst2();
    vst.installKBytes = "500";
    vst.postinstallAction = "restart";
    spec.components = {vst};
    spec.choices = {choice("vst", "VST", {"com.maker.synth.vst"})};
    const InstallPlan plan = inspect(spec, auAndVst3);
    // The bundle stays in the plan, marked as deselected, so that it can still be shown. Its 500
    // KB and its restart request no longer count.
    ASSERT_EQ(plan.bundles.size(), 1u);
    EXPECT_EQ(plan.bundles[0].selected, false);
    // The title stays empty although the choice has one: with nothing left to install, the choices
    // are not matched to the bundles.
    EXPECT_EQ(plan.bundles[0].title, "");
    EXPECT_TRUE(plan.choiceSettings.empty());
    EXPECT_FALSE(plan.requiresRestart);
    EXPECT_EQ(plan.estimatedSizeBytes, 0);
    EXPECT_EQ(mac.callCount("installer"), 0);
}

TEST_F(PackageInspection, WithoutChoicesEveryBundleIsSelectedAndTheInstallerIsNotAsked) {
    // Two ways to have no choices: a bare component package, and a product archive whose
    // distribution lists none.
    PackageSpec bare;
    bare.productArchive = false;
    bare.components = {vst3()};
    PackageSpec noChoices;
    noChoices.components = {au(), vst3()};
    for (const PackageSpec& spec : {bare, noChoices}) {
        const InstallPlan plan = inspect(spec, allFormats);
        ASSERT_EQ(plan.bundles.size(), spec.components.size());
        for (const BundleTarget& target : plan.bundles) {
            // Compared with true, since a selection that was left open would be nullopt and not
            // false.
            EXPECT_EQ(target.selected, true) << target.path;
        }
        EXPECT_TRUE(plan.choiceSettings.empty());
        EXPECT_FALSE(plan.choiceChangesPlistPath);
    }
    EXPECT_EQ(mac.callCount("installer"), 0);
}

TEST_F(PackageInspection, ChoicesWithoutPackageReferencesLeaveSelectionOpen) {
    PackageSpec spec;
    spec.components = {vst3()};
    // This choice refers to no package at all. The one added as raw XML below has a reference
    // whose identifier is empty, which must count as none.
    spec.choices = {choice("all", "Everything", {})};
    spec.distributionExtra = "<choice id=\"blank\" title=\"VST3\"><pkg-ref id=\"\"/></choice>";
    const InstallPlan plan = inspect(spec, allFormats);
    ASSERT_EQ(plan.bundles.size(), 1u);
    // Open and not selected: choices exist, but none of them can be tied to the bundle, so neither
    // true nor false would be known.
    EXPECT_EQ(plan.bundles[0].selected, std::nullopt);
    EXPECT_EQ(mac.callCount("installer"), 0);
}

TEST_F(PackageInspection, SwitchesFormatChoicesOffAndInstalledOnesOn) {
    install(std::string(vst3Folder) + "/Synth.vst3", "1.0");
    PackageSpec spec;
    spec.components = {au(), vst3(), vst2()};
    // The identifiers sort in the reverse of the package's order, which makes the sorting of the
    // settings visible.
    spec.choices = {choice("c.au", "Audio Unit", {"com.maker.synth.au"}),
                    choice("b.vst3", "VST 3 plug-in", {"com.maker.synth.vst3"}),
                    choice("a.vst", "VST2.4", {"com.maker.synth.vst"})};
    const InstallPlan plan = inspect(spec, auAndVst3);
    // a.vst is switched off because its format is disabled, and b.vst3 on because its bundle is
    // already installed. c.au gets no setting: its format is enabled but not installed, so the
    // package's own default stands.
    EXPECT_EQ(plan.choiceSettings,
              (std::vector<ChoiceSetting>{{.id = "a.vst", .selected = false},
                                          {.id = "b.vst3", .selected = true}}));
    EXPECT_EQ(plan.choiceIDs, std::vector<std::string>{"b.vst3"});
    // Stops the test before the value is read, which would be undefined for an empty optional.
    ASSERT_TRUE(plan.choiceChangesPlistPath);
    EXPECT_EQ(*plan.choiceChangesPlistPath, (planFolder / "choices-abc.plist").string());
    EXPECT_EQ(readFile(*plan.choiceChangesPlistPath),
              PackageInspector::choiceChangesPlist(plan.choiceSettings));

    // Bundles keep the order of the components, unlike the settings. Only the VST3 entry has a
    // current version, from the bundle installed above; the AU one is selected by the package's
    // default.
    const std::vector<BundleTarget> expected = {
        {.path = real(std::string(auFolder) + "/Synth.component"),
         .format = PlugInFormat::au,
         .targetVersion = "1.2.0",
         .componentID = "com.maker.synth.au",
         .selected = true,
         .title = "Audio Unit"},
        {.path = real(std::string(vst3Folder) + "/Synth.vst3"),
         .format = PlugInFormat::vst3,
         .targetVersion = "1.2.0",
         .componentID = "com.maker.synth.vst3",
         .exists = true,
         .currentVersion = "1.0",
         .selected = true,
         .title = "VST 3 plug-in"},
        {.path = real(std::string(vstFolder) + "/Synth.vst"),
         .format = PlugInFormat::vst2,
         .targetVersion = "1.2.0",
         .componentID = "com.maker.synth.vst",
         .selected = false,
         .title = "VST2.4"},
    };
    EXPECT_EQ(plan.bundles, expected);
    // The deselected VST2 component adds nothing to the size.
    EXPECT_EQ(plan.estimatedSizeBytes,
              (std::stoll(installKBytesText(au())) + std::stoll(installKBytesText(vst3()))) * 1024);
}

TEST_F(PackageInspection, OnlyAChoiceThatAloneInstallsOneNamedFormatIsSwitched) {
    // Every bundle is installed and every format enabled, so a tied choice gets a switch-on.
    install(std::string(auFolder) + "/Synth.component", "1.0");
    install(std::string(vst3Folder) + "/Synth.vst3", "1.0");
    install(std::string(vstFolder) + "/Synth.vst", "1.0");
    // switchedOn lists the identifiers in sorted order, as choiceIDs does.
    struct Case {
        std::string name;
        std::vector<ChoiceSpec> choices;
        std::vector<std::string> switchedOn;
    };
    // A choice is switched only if it has an identifier, a title that names exactly the format of
    // its bundle and does not speak of removing, and one package reference that no other choice
    // shares. A choice that fails these rules does not spoil the others: in the second row "both"
    // is left alone while "vst3" is still switched on.
    const std::vector<Case> cases = {
        {"one format per title",
         {choice("au", "AUv3", {"com.maker.synth.au"}),
          choice("vst3", "VST3", {"com.maker.synth.vst3"}),
          choice("vst", "VST", {"com.maker.synth.vst"})},
         {"au", "vst", "vst3"}},
        {"a title naming two formats",
         {choice("both", "Audio Units and VST3", {"com.maker.synth.au"}),
          choice("vst3", "VST3", {"com.maker.synth.vst3"})},
         {"vst3"}},
        {"a title naming no format", {choice("main", "Synth", {"com.maker.synth.vst3"})}, {}},
        {"a title naming another format", {choice("au", "CLAP", {"com.maker.synth.au"})}, {}},
        {"a choice with two package references",
         {choice("vst3", "VST3", {"com.maker.synth.vst3", "com.maker.synth.au"})},
         {}},
        {"a package reference in two choices",
         {choice("vst3", "VST3", {"com.maker.synth.vst3"}),
          choice("again", "VST3", {"com.maker.synth.vst3"})},
         {}},
        {"an uninstaller title", {choice("vst", "VST Uninstaller", {"com.maker.synth.vst"})}, {}},
        {"a remover title", {choice("vst", "Remove VST", {"com.maker.synth.vst"})}, {}},
        {"a choice without identifier", {choice("", "VST3", {"com.maker.synth.vst3"})}, {}},
    };
    for (const Case& c : cases) {
        PackageSpec spec;
        spec.components = {au(), vst3(), vst2()};
        spec.choices = c.choices;
        const InstallPlan plan = inspect(spec, allFormats);
        EXPECT_EQ(plan.choiceIDs, c.switchedOn) << c.name;
        // Every format is enabled, so no row may contain a setting that switches something off.
        for (const ChoiceSetting& setting : plan.choiceSettings) {
            EXPECT_TRUE(setting.selected) << c.name;
        }
    }
}

TEST_F(PackageInspection, SizeCountsPlainIntegersOfCountedComponents) {
    constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::vector<std::string> kbytes;
        std::int64_t expected;
    };
    // A kilobyte count of 9007199254740992 is 2 to the power of 53; times 1024 it is 2 to the
    // power of 63, one more than the largest byte count, so it is held there. One less still fits,
    // but two such components overflow in the sum, which must be held as well. Texts that are not
    // plain integers add nothing.
    const std::vector<Case> cases = {
        {{"100", "28"}, 128 * 1024},
        {{"+4", "0"}, 4 * 1024},
        {{"100 ", "1.5", "", "0x10", "12a"}, 0},
        // A negative count is no size, and huge counts hold at the largest byte count.
        {{"-100", "7"}, 7 * 1024},
        {{"9007199254740992", "1"}, maxBytes},
        {{"99999999999999999999999"}, maxBytes},
        {{"9007199254740991", "9007199254740991"}, maxBytes},
    };
    for (const Case& c : cases) {
        PackageSpec spec;
        for (std::size_t i = 0; i < c.kbytes.size(); ++i) {
            // The components have no payload, so the size can come only from the given texts. The
            // index keeps their identifiers apart.
            ComponentSpec component = {.identifier = "com.maker.part" + std::to_string(i),
                                       .installKBytes = c.kbytes[i]};
            spec.components.push_back(component);
        }
        EXPECT_EQ(inspect(spec, allFormats).estimatedSizeBytes, c.expected) << c.kbytes[0];
    }
}

// Both attributes are compared exactly, including case: "RequireRestart" asks for a restart and
// "requirerestart" does not. Either one alone is enough, and a logout does not count.
TEST_F(PackageInspection, RestartRequestsOfCountedComponents) {
    struct Case {
        std::optional<std::string> onConclusion;
        std::optional<std::string> postinstallAction;
        bool vstChoiceOff;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"RequireRestart", std::nullopt, false, true},
        {"RequireShutdown", std::nullopt, false, true},
        {"requirerestart", std::nullopt, false, false},
        {std::nullopt, "restart", false, true},
        {std::nullopt, "shutdown", false, true},
        {std::nullopt, "Restart", false, false},
        {std::nullopt, "logout", false, false},
        // The installer leaves the asking component out.
        {"RequireRestart", "restart", true, false},
    };
    for (const Case& c : cases) {
        PackageSpec spec;
        ComponentSpec vst = vst2();
        vst.onConclusion = c.onConclusion;
        vst.postinstallAction = c.postinstallAction;
        spec.components = {vst3(), vst};
        spec.choices = {choice("vst3", "VST3", {"com.maker.synth.vst3"}),
                        choice("vst", "VST", {"com.maker.synth.vst"})};
        // All formats are enabled and VST is not installed, so inspection sends no setting for
        // this choice and it stays off as the package has it. Its restart request must then be
        // ignored.
        if (c.vstChoiceOff) {
            spec.choices[1].startSelected = "false";
        }
        const InstallPlan plan = inspect(spec, allFormats);
        EXPECT_EQ(plan.requiresRestart, c.expected)
            << c.onConclusion.value_or("-") << " " << c.postinstallAction.value_or("-");
    }
}

TEST_F(PackageInspection, ErrorsOfTheInstallerAndTheTargetsPassThrough) {
    PackageSpec spec;
    spec.components = {au(), vst2()};
    spec.choices = {choice("au", "AU", {"com.maker.synth.au"}),
                    choice("vst", "VST", {"com.maker.synth.vst"})};
    // The choice is locked, so the installer leaves it selected in spite of the request. The plan
    // must fail instead of installing a format that the user disabled.
    spec.choices[1].enabled = "false";
    EXPECT_EQ(failure(spec, auAndVst3),
              "Installer could not confirm the request to deselect vst. Use Customize manually.");

    // A disabled format whose choice cannot be told apart stays in: the plan notes refuse it.
    PackageSpec untied;
    // One choice installs both bundles. Switching it off would lose the enabled AU, so there is no
    // setting that removes only VST2.
    untied.components = {au(), vst2()};
    untied.choices = {choice("all", "Synth", {"com.maker.synth.au", "com.maker.synth.vst"})};
    EXPECT_EQ(failure(untied, auAndVst3),
              "Cannot rule out installing unchecked formats (VST2). Review this package manually "
              "or enable those formats.");

    // The parent folder must exist before the link can be made in it. The link stands where the
    // bundle would go, and inspection must refuse it even with all formats enabled and no choices
    // to ask about.
    fs::create_directories(mac.path(vst3Folder));
    fs::create_directory_symlink(mac.root(), mac.path(std::string(vst3Folder) + "/Synth.vst3"));
    PackageSpec linked;
    linked.components = {vst3()};
    EXPECT_EQ(failure(linked, allFormats),
              "Check linked plugin manually — " + real(std::string(vst3Folder) + "/Synth.vst3"));
}

TEST(InstallBytes, ReadsOnlyPlainIntegers) {
    constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();
    // A text that is not a plain integer, or is below zero, gives nullopt, which is distinct from
    // a size of 0; "-0" counts as 0. Digits outside ASCII are refused too. The largest exact value
    // is 9007199254740991 * 1024 = 9223372036854774784; anything above, even a text too long for
    // 64 bits, is held at the maximum.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"0", 0},
        {"1", 1024},
        {"+2", 2048},
        {"-0", 0},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"١", std::nullopt},
        {"9007199254740991", 9007199254740991LL * 1024},
        {"9007199254740992", maxBytes},
        {"92233720368547758070", maxBytes},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(PackageInspector::installBytes(text), bytes) << text;
    }
}

} // namespace
