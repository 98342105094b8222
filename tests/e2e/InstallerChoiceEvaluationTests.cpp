// Asking the installer stand-in, as a real process in a fresh Mac root, which choices a package
// selects, with and without choice settings.
#include "Vessik/inspection/InstallerChoices.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/ProblemOf.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace PackageInspector = vessik::PackageInspector;
using namespace bramlet::test;
using PackageInspector::ChoiceState;
using PackageInspector::ChoiceStateMap;
using vessik::ChoiceSetting;
using vessik::InstallPlan;

// Runs evaluateInstallerChoices against a package built in a fresh Mac root and checks what comes
// back: the map of choice states, the plist path recorded in the plan, the lines logged and the
// command line that was run. A test takes a plan from plan(), passes it to evaluate() and then
// inspects the plan, planFolder and the call log. Choice settings in the plan decide the
// behaviour: with them a failure throws, without them it ends in an empty result and one log line.
class InstallerChoiceEvaluation : public ::testing::Test {
protected:
    // The folder must exist beforehand, since fs::is_empty and the directory iterator throw on a
    // missing path even when a test expects that nothing was written.
    void SetUp() override { fs::create_directories(planFolder); }

    // AU, VST3 and VST2 components with one choice each; the VST2 choice cannot be changed.
    InstallPlan plan(std::vector<ChoiceSetting> settings = {}) const {
        PackageSpec spec;
        spec.title = "Synth";
        spec.components = {
            pluginComponent("com.maker.synth.au", "/Library/Audio/Plug-Ins/Components",
                            "Synth.component", "1.2.0"),
            pluginComponent("com.maker.synth.vst3", "/Library/Audio/Plug-Ins/VST3", "Synth.vst3",
                            "1.2.0"),
            pluginComponent("com.maker.synth.vst", "/Library/Audio/Plug-Ins/VST", "Synth.vst",
                            "1.2.0"),
        };
        // No choice sets a start state, so the three begin selected. With enabled "false" the vst
        // choice also ignores a request to deselect it, which is what the unconfirmed-setting test
        // needs.
        spec.choices = {
            {.id = "au", .title = "Audio Unit", .pkgRefs = {"com.maker.synth.au"}},
            {.id = "vst3", .title = "VST3", .pkgRefs = {"com.maker.synth.vst3"}},
            {.id = "vst", .title = "VST", .pkgRefs = {"com.maker.synth.vst"}, .enabled = "false"},
        };
        const fs::path package = mac.tmp() / "Synth.pkg";
        writePackage(package, spec);
        // The fingerprint ends up in the name of the choice changes file: "00ff" gives
        // choices-00ff.plist.
        return {.packagePath = package.string(),
                .label = "Synth.pkg",
                .choiceSettings = std::move(settings),
                .fingerprintHex = "00ff"};
    }

    // Takes the plan by non-const reference because the evaluation records choiceChangesPlistPath
    // in it. Log lines collect in the member log, which lives as long as the test.
    std::optional<ChoiceStateMap> evaluate(InstallPlan& plan) {
        return PackageInspector::evaluateInstallerChoices(
            plan, planFolder, [this](const std::string& line) { log.push_back(line); });
    }

    // Builds the JSON array text under which the call log records a run. The tail must bring its
    // own quotes and commas, and nothing is escaped, so a path holding a quote or backslash would
    // not match.
    std::string expectedCall(const InstallPlan& plan, const std::string& tail) const {
        return "[\"installer\",\"-pkg\",\"" + plan.packagePath + "\",\"-target\",\"/\"," + tail +
               "]";
    }

    // Must stay declared before planFolder, whose initializer calls mac.tmp(); members are
    // initialized in declaration order.
    MacRoot mac;
    fs::path planFolder = mac.tmp() / "plugin-plan-TEST";
    std::vector<std::string> log;
};

TEST_F(InstallerChoiceEvaluation, AppliesAndConfirmsTheSettings) {
    // Asks for vst3 before au and leaves vst out; the resulting map still has an entry for vst.
    InstallPlan p = plan({{.id = "vst3", .selected = false}, {.id = "au", .selected = true}});
    const std::optional<ChoiceStateMap> states = evaluate(p);
    const fs::path file = planFolder / "choices-00ff.plist";
    // Stops the test here on a mismatch, since the following checks read that file and look for
    // its path in the call log.
    ASSERT_EQ(p.choiceChangesPlistPath, file.string());
    EXPECT_EQ(readFile(file), PackageInspector::choiceChangesPlist(p.choiceSettings));
    EXPECT_EQ(states, (ChoiceStateMap{{"au", ChoiceState::selected},
                                      {"vst", ChoiceState::selected},
                                      {"vst3", ChoiceState::notSelected}}));
    EXPECT_NE(mac.callLog().find(expectedCall(p, "\"-showChoicesAfterApplyingChangesXML\",\"" +
                                                     file.string() + "\"")),
              std::string::npos)
        << mac.callLog();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(planFolder), fs::directory_iterator()), 1)
        << "no temporary file is left beside the choice changes";
}

TEST_F(InstallerChoiceEvaluation, ASettingTheInstallerIgnoresIsNotConfirmed) {
    // The au request is met and stays out of the message. The vst choice is disabled and remains
    // selected, so its request is the one reported.
    InstallPlan p = plan({{.id = "au", .selected = true}, {.id = "vst", .selected = false}});
    EXPECT_EQ(problemOf([&] { evaluate(p); }),
              "Installer could not confirm the request to deselect vst. Use Customize manually.");
    // The file was recorded before the installer ran, and stays for the session to remove.
    EXPECT_EQ(p.choiceChangesPlistPath, (planFolder / "choices-00ff.plist").string());
    EXPECT_TRUE(fs::exists(*p.choiceChangesPlistPath));
}

// Covers both ways to fail: a run that exits with 0 but prints an unreadable list, and a run with
// a non-zero exit code, whose stderr text goes into the message.
TEST_F(InstallerChoiceEvaluation, FailuresThrowWhileThereAreSettings) {
    struct Case {
        std::string faults;
        std::string message;
    };
    const std::vector<Case> cases = {
        {R"({"brokenPlist": true})",
         "Installer returned unreadable choices. Use Customize manually."},
        {R"({"exitCode": 1, "stderr": "installer: Error - no."})",
         "installer failed (1) — installer: Error - no."},
    };
    for (const Case& c : cases) {
        mac.setFaults("installer", c.faults);
        // A new plan for each case, so no plist path recorded by the previous round is carried
        // over.
        InstallPlan p = plan({{.id = "au", .selected = true}});
        EXPECT_EQ(problemOf([&] { evaluate(p); }), c.message) << c.faults;
    }
}

TEST_F(InstallerChoiceEvaluation, WithoutSettingsAsksForTheDefaultsAndWritesNoFile) {
    InstallPlan p = plan();
    EXPECT_EQ(evaluate(p), (ChoiceStateMap{{"au", ChoiceState::selected},
                                           {"vst", ChoiceState::selected},
                                           {"vst3", ChoiceState::selected}}));
    EXPECT_FALSE(p.choiceChangesPlistPath);
    EXPECT_TRUE(fs::is_empty(planFolder));
    // With no settings the run uses -showChoiceChangesXML, which needs no file argument.
    EXPECT_NE(mac.callLog().find(expectedCall(p, "\"-showChoiceChangesXML\"")), std::string::npos)
        << mac.callLog();
}

TEST_F(InstallerChoiceEvaluation, WithoutSettingsAFailureIsOnlyLogged) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"brokenPlist": true})",
         "  Cannot evaluate installer options (Installer returned unreadable choices. Use "
         "Customize manually.)."},
        {R"({"exitCode": 3, "stderr": "boom"})",
         "  Cannot evaluate installer options (installer failed (3) — boom)."},
    };
    for (const auto& [faults, line] : cases) {
        mac.setFaults("installer", faults);
        // The log belongs to the fixture and outlives a round; without clearing it the second case
        // would compare two lines with one.
        log.clear();
        InstallPlan p = plan();
        // The problem text matches what the throwing path reports, here wrapped into a log line
        // while the result stays empty.
        EXPECT_EQ(evaluate(p), std::nullopt) << faults;
        EXPECT_EQ(log, std::vector<std::string>{line});
    }
}

} // namespace
