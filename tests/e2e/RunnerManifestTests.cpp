// What the runner does before any plan: the root test, the sleep assertion and the manifest
// checked against the digest of the approved command.
#include "Vessik/protocol/RunnerProtocol.hpp"

#include "tests/support/RunnerHarness.hpp"
#include "tests/support/StandinTesting.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using Kind = vessik::RunnerEvent::Kind;

// The helper works on the harness after the run has ended and pins the whole event file to one
// refusal. Callers pass the bare sentence without a newline, since the event carries it that way
// even where standard error adds one.
void expectOnlyRefusal(const RunnerHarness& run, const std::string& message) {
    const auto events = run.events();
    // A failed ASSERT leaves only this helper and not the calling test, so this count guards the
    // indexing below but does not stop the caller's later checks.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::batchCompleted);
    EXPECT_EQ(events[0].message, message);
    EXPECT_EQ(events[0].exitCode, 1);
    EXPECT_EQ(events[0].completedPlanIDs, std::vector<vessik::Uuid>{});
    // A refusal before any plan belongs to none, so a plan identifier, index or total on the event
    // would be wrong. One set field is enough to fail the line.
    EXPECT_FALSE(events[0].planID || events[0].index || events[0].total);
}

TEST(RunnerRootTest, RefusesAnUnprivilegedUser) {
    RunnerHarness run;
    const std::string digest = run.writeManifest(manifestWith({}));
    // The manifest is valid and its digest matches, so the user the runner is started as is the
    // one thing left to refuse.
    const ToolRun result = run.runInstall(digest, {.asNobody = true});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Kestrane must be invoked with administrator privileges.\n");
    EXPECT_EQ(result.out, "");
    expectOnlyRefusal(run, "Kestrane must be invoked with administrator privileges.");
    // The empty list is written, not left out.
    EXPECT_NE(run.eventBytes().find("\"completedPlanIDs\":[]"), std::string::npos);
    // The user is checked before the sleep assertion is taken. Refusals over the manifest come
    // later and leave two calls in this log.
    EXPECT_TRUE(run.powerAssertionCalls().empty());
}

TEST(RunnerManifest, RefusesAManifestLinkAndReleasesTheAssertion) {
    RunnerHarness run;
    const std::string digest = run.writeManifest(manifestWith({}));
    const fs::path real = run.runFolder() / "real.json";
    // Renaming keeps the bytes, so the digest still matches what the link leads to. The refusal
    // can then come only from the link itself.
    fs::rename(run.manifestPath(), real);
    makeLink(run.manifestPath(), real);
    const ToolRun result = run.runInstall(digest);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    expectOnlyRefusal(run, "Manifest path is a symbolic link. Aborting.");
    const auto calls = run.powerAssertionCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].starts_with(
        "create PreventUserIdleSystemSleep 255 Bramlet is installing audio plugins id "));
    // The text from "id " to the end is taken over from the first call: a create line ending in
    // "id 7" calls for "release id 7". This proves that the assertion released is the one that was
    // created.
    EXPECT_EQ(calls[1], "release " + calls[0].substr(calls[0].find("id ")));
}

// A pipe in place of the power log would hold root's open forever; the run goes on without
// the assertion instead.
TEST(RunnerManifest, APipeAtThePowerLogNeitherHoldsTheRunNorTakesTheAssertion) {
    RunnerHarness run;
    const fs::path log = run.mac().root() / ".standin/power-assertions.log";
    // mkfifo makes no parent folders, and the pipe has to be in place before the runner starts.
    fs::create_directories(log.parent_path());
    ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
    const std::string digest = run.writeManifest(manifestWith({}));
    const ToolRun result = run.runInstall(digest);
    EXPECT_EQ(result.status, 0) << result.err;
    const auto events = run.events();
    // back() on an empty vector is undefined, so the test has to stop here if no event was
    // written.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().message, "Completed 0 packages.");
}

struct RefusalCase {
    // A case holds a function instead of a finished digest because the parameters are built before
    // a harness exists. The layout needs the manifest path of the harness made inside the test.
    std::string label;
    // Lays out the manifest and returns the digest for the command line.
    std::function<std::string(const RunnerHarness&)> prepare;
    // Only the tail of the message; the test puts "Failed to verify install manifest: " in front
    // of it.
    std::string reason;
};

class RunnerManifestRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RunnerManifestRefusal, EndsTheRunBeforeAnyPlan) {
    RunnerHarness run;
    const std::string digest = GetParam().prepare(run);
    const ToolRun result = run.runInstall(digest);
    EXPECT_EQ(result.status, 1);
    expectOnlyRefusal(run, "Failed to verify install manifest: " + GetParam().reason);
    // Two calls, one to take the assertion and one to release it: it is held before the manifest
    // is checked and must be given back on this early exit too.
    EXPECT_EQ(run.powerAssertionCalls().size(), 2u);
    run.expectNoRunnerLeftovers();
}

// The package path leads nowhere, which does no harm because the cases using this plan are refused
// before a plan is started. The fingerprint only has to have the length of a digest in hex.
vessik::InstallPlan somePlan() {
    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.label = "Example Synth";
    plan.packagePath = "/nonexistent/Example Synth.pkg";
    plan.fingerprintHex = std::string(64, '0');
    return plan;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerManifestRefusal,
    ::testing::Values(RefusalCase{"ChangedAfterApproval",
                                  [](const RunnerHarness& run) {
                                      // The digest of the empty manifest is kept while the second
                                      // write replaces the file with one that holds a plan. Both
                                      // are well formed, so the mismatch alone causes the refusal.
                                      const std::string digest =
                                          run.writeManifest(manifestWith({}));
                                      run.writeManifest(manifestWith({somePlan()}));
                                      return digest;
                                  },
                                  "Install manifest changed after approval. Aborting."},
                      RefusalCase{"Folder",
                                  [](const RunnerHarness& run) {
                                      makeFolder(run.manifestPath(), 0755);
                                      // This digest matches nothing, yet the expected reason names
                                      // the file type. The type is therefore checked before the
                                      // digest is compared.
                                      return std::string(64, 'a');
                                  },
                                  "The manifest is not a regular file."},
                      RefusalCase{"Fifo",
                                  [](const RunnerHarness& run) {
                                      // EXPECT and not ASSERT, because ASSERT returns without a
                                      // value and cannot be used in a lambda that returns a
                                      // string.
                                      EXPECT_EQ(::mkfifo(run.manifestPath().c_str(), 0644), 0);
                                      EXPECT_EQ(
                                          ::lchown(run.manifestPath().c_str(), nobodyId, nobodyId),
                                          0);
                                      return std::string(64, 'a');
                                  },
                                  "The manifest is not a regular file."},
                      RefusalCase{"LargerThan64MiB",
                                  [](const RunnerHarness& run) {
                                      const std::string digest = run.writeManifestBytes("{}");
                                      // The file grows from 2 bytes to 67,108,865, one byte over
                                      // the limit. The digest no longer fits the contents either,
                                      // but the size is what must be reported.
                                      fs::resize_file(run.manifestPath(), 64ull * 1024 * 1024 + 1);
                                      return digest;
                                  },
                                  "Could not read the manifest: File too large"},
                      RefusalCase{"BackupStampWithSlash",
                                  [](const RunnerHarness& run) {
                                      auto manifest = manifestWith({somePlan()});
                                      // The stamp is changed before writing, so the digest covers
                                      // it and passes. Only the form of the stamp is left to
                                      // refuse.
                                      manifest.backupStamp = "2024/05/01 093000";
                                      return run.writeManifest(manifest);
                                  },
                                  "The backup stamp is not of the form yyyy-MM-dd HHmmss."},
                      RefusalCase{"BackupStampClimbingOut",
                                  [](const RunnerHarness& run) {
                                      auto manifest = manifestWith({});
                                      manifest.backupStamp = "../../../../tmp/x";
                                      return run.writeManifest(manifest);
                                  },
                                  "The backup stamp is not of the form yyyy-MM-dd HHmmss."}),
    CaseLabel{});

TEST(RunnerManifest, DecoderFailureIsReportedWithItsSentence) {
    RunnerHarness run;
    const std::string digest = run.writeManifestBytes("{\"schemaVersion\":1}");
    EXPECT_EQ(run.runInstall(digest).status, 1);
    const auto events = run.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].message->starts_with("Failed to verify install manifest: "));
    // The decoder's wording is not pinned. A message longer than the prefix alone shows that some
    // sentence follows it.
    EXPECT_GT(events[0].message->size(), std::string("Failed to verify install manifest: ").size());
}

// Without a manifest the owner of its folder stands in for its owner, so the run still ends
// with its one batchCompleted (and not only with the exit status).
TEST(RunnerManifest, AMissingManifestIsReportedToTheOwnerOfItsFolder) {
    RunnerHarness run;
    // No manifest was written in this test, so the runner finds nothing at the path.
    EXPECT_EQ(run.runInstall(std::string(64, 'a')).status, 1);
    expectOnlyRefusal(run, "Failed to verify install manifest: Could not read the manifest: No "
                           "such file or directory");
}

// A folder of root's does not make root the owner: the event file (the user's) is left alone.
TEST(RunnerManifest, AMissingManifestInAFolderOfAnotherUserWritesNothing) {
    RunnerHarness run;
    const fs::path rootsFolder = run.runFolder() / "root's";
    makeFolder(rootsFolder, 0755, 0, 0);
    std::vector<std::string> arguments = run.installArguments(std::string(64, 'a'));
    // Element 1 holds the manifest path. Only that is redirected, so the runner is still given the
    // user's event file and could write to it.
    arguments[1] = (rootsFolder / "manifest.json").string();
    EXPECT_EQ(run.run(arguments).status, 1);
    EXPECT_EQ(run.eventBytes(), "");
}

// Manifests written by hand, byte for byte as the application writes them (sorted keys, "\/",
// whole-second dates), and one date the runner must not accept.
TEST(RunnerManifest, HandWrittenManifests) {
    struct Case {
        std::string bytes;
        int status;
        // Left empty where the manifest must be refused; the test then checks the prefix and
        // leaves the rest of the sentence open.
        std::string lastMessage;
    };
    // In raw strings "\/" stays two bytes, and neighbouring literals join without a space or line
    // break. An ordinary string would lose the backslash and with it the exact bytes under test.
    const std::string plan =
        R"({"bundles":[],"choiceIDs":[],"choiceSettings":[],"estimatedSizeBytes":0,)"
        R"("fingerprintHex":"00","findings":[],"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",)"
        R"("isDragInstall":false,"label":"Hand Synth","notes":[],)"
        R"("packagePath":"\/nonexistent\/Hand Synth.pkg","requiresRestart":false,"signer":"",)"
        R"("sourceItemName":"Hand Synth.pkg"})";
    // The first two manifests are accepted: one has nothing to do, the other fails later, on a
    // package that cannot be read. The third differs from the first only in the fraction of its
    // creation date and is refused.
    const std::vector<Case> cases = {
        {R"({"backupStamp":"2024-05-01 093000","createdAt":"2024-05-01T07:30:00Z","plans":[],)"
         R"("schemaVersion":1,"timeoutSeconds":1800})",
         0, "Completed 0 packages."},
        {R"({"backupStamp":"2024-05-01 093000","createdAt":"2024-05-01T07:30:00Z","plans":[)" +
             plan + R"(],"schemaVersion":1,"timeoutSeconds":1800})",
         1,
         "Stopped \u2014 macOS did not let the installer helper read Hand Synth. Copy it to "
         "/Users/Shared, then add it from there."},
        {R"({"backupStamp":"2024-05-01 093000","createdAt":"2024-05-01T07:30:00.5Z","plans":[],)"
         R"("schemaVersion":1,"timeoutSeconds":1800})",
         1, ""},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps the events of one run from being read as those of the
        // next.
        RunnerHarness run;
        EXPECT_EQ(run.runInstall(run.writeManifestBytes(c.bytes)).status, c.status) << c.bytes;
        const auto events = run.events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().exitCode, c.status);
        if (c.lastMessage.empty()) {
            EXPECT_TRUE(events.back().message->starts_with("Failed to verify install manifest: "))
                << *events.back().message;
        } else {
            EXPECT_EQ(events.back().message, c.lastMessage);
        }
    }
}

TEST(RunnerManifest, AcceptsTheDigestInUpperCase) {
    RunnerHarness run;
    std::string digest = run.writeManifest(manifestWith({}));
    for (char& c : digest) {
        // The cast to unsigned char is needed because toupper is undefined for negative values.
        // Digits stay as they are; only the letters a to f change.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(run.runInstall(digest).status, 0);
    EXPECT_EQ(run.events().back().message, "Completed 0 packages.");
}

} // namespace
} // namespace bramlet::test
