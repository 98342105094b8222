// The runner's command line as a black box: which words start which mode, and the usage error.
#include "Vessik/model/RunnerEvent.hpp"

#include "tests/support/RunnerHarness.hpp"
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;

constexpr const char* usage =
    "Usage: Kestrane --manifest <path> --manifest-sha256 <hex> --events <path> --stop-file "
    "<path>\n"
    "       Kestrane --uninstall-manifest <path> --manifest-sha256 <hex> --events <path>\n";

struct UsageCase {
    std::string label;
    std::vector<std::string> arguments; // "{manifest}", "{digest}", "{events}", "{stop}" filled in
};

std::vector<std::string> filled(const std::vector<std::string>& words, const RunnerHarness& run,
                                const std::string& digest) {
    std::vector<std::string> result;
    for (const std::string& word : words) {
        if (word == "{manifest}") {
            result.push_back(run.manifestPath().string());
        } else if (word == "{digest}") {
            result.push_back(digest);
        } else if (word == "{events}") {
            result.push_back(run.eventsPath().string());
        } else if (word == "{stop}") {
            result.push_back(run.stopPath().string());
        } else {
            result.push_back(word);
        }
    }
    return result;
}

class RunnerUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(RunnerUsage, WritesTheUsageTextAndNoEvent) {
    RunnerHarness run;
    const std::string digest = run.writeManifest(manifestWith({}));
    const ToolRun result = run.run(filled(GetParam().arguments, run, digest));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, usage);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(run.eventBytes(), "");
    EXPECT_TRUE(run.powerAssertionCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RunnerUsage,
    ::testing::Values(
        UsageCase{"NoWords", {}}, UsageCase{"OneWord", {"--manifest"}},
        UsageCase{
            "NoStopFile",
            {"--manifest", "{manifest}", "--manifest-sha256", "{digest}", "--events", "{events}"}},
        UsageCase{"NoDigest",
                  {"--manifest", "{manifest}", "--events", "{events}", "--stop-file", "{stop}"}},
        UsageCase{"UninstallWithoutEvents",
                  {"--uninstall-manifest", "{manifest}", "--manifest-sha256", "{digest}"}},
        // The value of --events is the word "--stop-file", so no stop file is given.
        UsageCase{"ValueSwallowsOption",
                  {"--manifest", "{manifest}", "--manifest-sha256", "{digest}", "--events",
                   "--stop-file", "{stop}"}},
        UsageCase{"BareWordsOnly", {"manifest", "{manifest}", "events", "{events}"}}),
    CaseLabel{});

struct InstallFormCase {
    std::string label;
    std::vector<std::string> arguments;
};

class RunnerInstallForms : public ::testing::TestWithParam<InstallFormCase> {};

TEST_P(RunnerInstallForms, RunInstallMode) {
    RunnerHarness run;
    const std::string digest = run.writeManifest(manifestWith({}));
    const ToolRun result = run.run(filled(GetParam().arguments, run, digest));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto events = run.events();
    ASSERT_EQ(kinds(events), (std::vector{Kind::batchStarted, Kind::batchCompleted}));
    EXPECT_EQ(events[1].message, "Completed 0 packages.");
    run.expectNoRunnerLeftovers();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RunnerInstallForms,
    ::testing::Values(
        InstallFormCase{"ApplicationOrder",
                        {"--manifest", "{manifest}", "--manifest-sha256", "{digest}", "--events",
                         "{events}", "--stop-file", "{stop}"}},
        InstallFormCase{"OtherOrderWithUnknownPair",
                        {"--stop-file", "{stop}", "--colour", "blue", "--events", "{events}",
                         "--manifest-sha256", "{digest}", "--manifest", "{manifest}"}},
        InstallFormCase{"LastValueWins",
                        {"--events", "/nonexistent/events.ndjson", "--manifest", "{manifest}",
                         "--manifest-sha256", "0000", "--manifest-sha256", "{digest}", "--events",
                         "{events}", "--stop-file", "{stop}"}},
        InstallFormCase{"BareWordSkippedAndTrailingWordIgnored",
                        {"stray", "--manifest", "{manifest}", "--manifest-sha256", "{digest}",
                         "--events", "{events}", "--stop-file", "{stop}", "--trailing"}},
        // A value that begins with "--" is still a value: the stop file is named "--later".
        InstallFormCase{"ValueBeginningWithDashes",
                        {"--manifest", "{manifest}", "--manifest-sha256", "{digest}", "--events",
                         "{events}", "--stop-file", "--later"}}),
    CaseLabel{});

TEST(RunnerModes, UninstallOptionsWinOverInstallOptions) {
    RunnerHarness run{"tester", vessik::RunFolderNames::uninstallRun};
    const fs::path installManifest = run.runFolder() / "manifest.json";
    const std::string digest = run.writeManifest(manifestWith({}));
    fs::rename(run.manifestPath(), installManifest);
    // The uninstall manifest is a link: only uninstall mode says so in these words.
    makeLink(run.manifestPath(), installManifest);
    const ToolRun result =
        run.run({"--manifest", installManifest.string(), "--manifest-sha256", digest, "--events",
                 run.eventsPath().string(), "--stop-file", run.stopPath().string(),
                 "--uninstall-manifest", run.manifestPath().string()});
    EXPECT_EQ(result.status, 1);
    const auto events = run.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::batchCompleted);
    EXPECT_EQ(events[0].message, "Uninstall manifest path is a symbolic link. Aborting.");
    EXPECT_EQ(events[0].exitCode, 1);
    EXPECT_FALSE(events[0].completedPlanIDs.has_value());
    // Uninstall mode keeps no sleep assertion.
    EXPECT_TRUE(run.powerAssertionCalls().empty());
}

} // namespace
} // namespace bramlet::test
