/*
 * Follows an uninstall from request to rescan: a request fills pendingUninstall(), confirming it
 * clears the sheet and queues the work, user copies go to the Trash, and system copies go to the
 * runner on the uninstall worker. The result comes back through the main queue as a banner text
 * and a new scan. Nothing moves until the test drains those queues, so the order of the runAll()
 * calls decides which stage is being checked. The fakes record moves and runner calls, and can be
 * told to fail.
 */
#include "tests/models/AuditorFixture.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/app/PublishedForTests.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using test::AuditorFixture;
using test::sampleLocation;
using test::samplePlugin;
using vessik::AuditedBundleLocation;
using vessik::AuditedPlugin;
using vessik::InstallScope;
using vessik::PlugInFormat;
using Paths = std::vector<std::filesystem::path>;

const AuditedBundleLocation userVst3 =
    sampleLocation(PlugInFormat::vst3, InstallScope::user, "/Users/me/Library/VST3/Echo.vst3");
const AuditedBundleLocation userAu = sampleLocation(PlugInFormat::au, InstallScope::user,
                                                    "/Users/me/Library/Components/Echo.component");
const AuditedBundleLocation systemAu = sampleLocation(
    PlugInFormat::au, InstallScope::system, "/Library/Audio/Plug-Ins/Components/Echo.component");

// Gives Echo exactly these copies in this order; later checks rely on the order surviving.
AuditedPlugin echoWith(std::vector<AuditedBundleLocation> locations) {
    AuditedPlugin echo = samplePlugin("Echo");
    echo.locations = std::move(locations);
    return echo;
}

TEST(AuditorUninstall, RequestsNameOneCopyOrTheWholePlugin) {
    AuditorFixture f;
    f.load({echoWith({systemAu, userVst3})});
    f.model.requestRemoval("Echo", userVst3);
    ASSERT_TRUE(f.model.pendingUninstall());
    // Copied out because the next request replaces the pending one.
    const PendingUninstall one = *f.model.pendingUninstall();
    EXPECT_EQ(one.title, "Echo (VST3 in ~/Library)");
    EXPECT_EQ(one.locations, std::vector{userVst3});

    f.model.requestUninstall("Echo");
    const PendingUninstall whole = *f.model.pendingUninstall();
    EXPECT_EQ(whole.title, "Echo");
    EXPECT_EQ(whole.locations, (std::vector{systemAu, userVst3}));
    EXPECT_EQ(whole.systemLocations(), std::vector{systemAu});
    EXPECT_EQ(whole.userLocations(), std::vector{userVst3});
    EXPECT_NE(whole.id, one.id);
    // The same request again is a new sheet.
    f.model.requestUninstall("Echo");
    EXPECT_NE(f.model.pendingUninstall()->id, whole.id);

    f.model.cancelUninstall();
    EXPECT_FALSE(f.model.pendingUninstall());
    f.load({echoWith({})});
    f.model.requestUninstall("Echo"); // no copies: no request
    EXPECT_FALSE(f.model.pendingUninstall());
}

// One uninstall, the failures to inject and what must be left behind.
struct OutcomeCase {
    std::string label;
    std::vector<AuditedBundleLocation> locations;
    // Keyed by bundle path; a path listed here fails to move with this text.
    std::map<std::filesystem::path, std::string> trashFailures;
    // Unset lets the runner succeed.
    std::optional<std::string> runnerFailure;
    Paths trashed;
    // At most one call per uninstall, since the system copies go to the runner together.
    std::size_t runnerCalls;
    std::optional<std::string> banner;
    bool isError;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.label;
}

class UninstallOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(UninstallOutcome, IsShownInTheBannerAndTheListRescanned) {
    const OutcomeCase& c = GetParam();
    AuditorFixture f;
    f.load({echoWith(c.locations)});
    f.fakes.workspace.trashFailures = c.trashFailures;
    f.fake.uninstallFailure = c.runnerFailure;
    // A banner is already showing, so the check after confirming proves that it gets hidden.
    PublishedForTests::set(f.model.statusBannerMessage, {"An earlier message"});
    f.model.requestUninstall("Echo");
    f.model.confirmUninstall(*f.model.pendingUninstall());
    // Confirming closes the sheet and hides the banner at once; the work follows.
    EXPECT_FALSE(f.model.pendingUninstall());
    EXPECT_TRUE(f.model.isUninstalling());
    EXPECT_FALSE(f.model.statusBannerMessage());
    // The first pass starts the work and queues the runner if it is needed, the worker pass runs
    // it, and the second main pass applies the result.
    f.fakes.mainThread.runAll();
    f.fakes.workers.runAll("uninstall");
    f.fakes.mainThread.runAll();

    EXPECT_FALSE(f.model.isUninstalling());
    EXPECT_EQ(f.fakes.workspace.trashed, c.trashed);
    EXPECT_EQ(f.fake.uninstallRuns.size(), c.runnerCalls);
    EXPECT_EQ(f.model.statusBannerMessage(), c.banner);
    EXPECT_EQ(f.model.statusBannerIsError(), c.isError);
    // The list is rescanned in every case.
    EXPECT_TRUE(f.model.isScanning());
    EXPECT_EQ(f.fakes.workers.pending("scan"), 1u);
}

// Success text for one system copy, which is what the cases ending in it have.
const std::string runner = "Moved 1 system plugin bundle to backup.";
const std::string canceled = "Administrator prompt canceled. Nothing in /Library was changed.";

// User copies move first, in list order, and the first failed move ends the uninstall: in
// TheSecondMoveFails the VST3 is already in the Trash and stays there, the AU fails, and the
// runner is not called for the system copy. The banner joins what was done and what went wrong, so
// partial success is still an error. In TwoUserCopiesAndASystemCopy the system copy sits between
// the user ones, yet both user copies are moved, giving 2 user copies, and then comes one runner
// call.
INSTANTIATE_TEST_SUITE_P(
    Cases, UninstallOutcome,
    ::testing::Values(
        OutcomeCase{"OneUserCopy",
                    {userVst3},
                    {},
                    {},
                    {userVst3.url()},
                    0,
                    "Moved 1 user copy to Trash.",
                    false},
        OutcomeCase{"TwoUserCopiesAndASystemCopy",
                    {userVst3, systemAu, userAu},
                    {},
                    {},
                    {userVst3.url(), userAu.url()},
                    1,
                    "Moved 2 user copies to Trash. " + runner,
                    false},
        OutcomeCase{"OnlySystemCopies", {systemAu}, {}, {}, {}, 1, runner, false},
        OutcomeCase{"TheSecondMoveFails",
                    {userVst3, userAu, systemAu},
                    {{userAu.url(), "Permission denied"}},
                    {},
                    {userVst3.url()},
                    0,
                    "Moved 1 user copy to Trash. Could not move Echo.component to Trash: "
                    "Permission denied",
                    true},
        OutcomeCase{"TheFirstMoveFails",
                    {userVst3, systemAu},
                    {{userVst3.url(), "No such file or directory"}},
                    {},
                    {},
                    0,
                    "Could not move Echo.vst3 to Trash: No such file or directory",
                    true},
        OutcomeCase{"ThePromptIsDismissed", {systemAu}, {}, canceled, {}, 1, canceled, true},
        OutcomeCase{"RunnerFailsAfterUserMoves",
                    {userVst3, systemAu},
                    {},
                    "Uninstall failed.",
                    {userVst3.url()},
                    1,
                    "Moved 1 user copy to Trash. Uninstall failed.",
                    true}),
    test::CaseLabel());

TEST(AuditorUninstall, SystemCopiesReachTheRunnerAsTargetsInOrder) {
    AuditorFixture f;
    const AuditedBundleLocation systemVst3 = sampleLocation(
        PlugInFormat::vst3, InstallScope::system, "/Library/Audio/Plug-Ins/VST3/Echo.vst3");
    // A user copy sits between the system ones to show that dropping it leaves their order intact.
    f.load({echoWith({systemVst3, userAu, systemAu})});
    f.model.requestUninstall("Echo");
    f.model.confirmUninstall(*f.model.pendingUninstall());
    f.fakes.mainThread.runAll();
    f.fakes.workers.runAll("uninstall");
    ASSERT_EQ(f.fake.uninstallRuns.size(), 1u);
    EXPECT_EQ(f.fake.uninstallRuns.front(),
              (std::vector<vessik::UninstallManifest::Target>{{systemVst3.path, PlugInFormat::vst3},
                                                              {systemAu.path, PlugInFormat::au}}));
}

TEST(AuditorUninstall, NoRequestOrConfirmationWhileOneRuns) {
    AuditorFixture f;
    f.load({echoWith({systemAu, userVst3})});
    f.model.requestUninstall("Echo");
    // Kept to confirm it a second time, after the model has dropped its own.
    const PendingUninstall pending = *f.model.pendingUninstall();
    f.model.confirmUninstall(pending);
    f.fakes.mainThread.runAll(); // the run waits for the runner now

    f.model.requestRemoval("Echo", userVst3);
    f.model.requestUninstall("Echo");
    EXPECT_FALSE(f.model.pendingUninstall());
    // Were this accepted, the queues drained below would give a second runner call and a second
    // move.
    f.model.confirmUninstall(pending);
    f.fakes.mainThread.runAll();
    f.fakes.workers.runAll("uninstall");
    EXPECT_EQ(f.fake.uninstallRuns.size(), 1u);
    EXPECT_EQ(f.fakes.workspace.trashed, Paths{userVst3.url()});
}

TEST(AuditorUninstall, NothingToSayLeavesTheBannerHidden) {
    AuditorFixture f;
    f.load({samplePlugin("Echo")});
    // Built by hand, because requestUninstall() makes no request for a plugin without copies. With
    // nothing to move and nothing for the runner, the main queue alone finishes the uninstall, and
    // the rescan still starts.
    f.model.confirmUninstall(PendingUninstall{vessik::Uuid::random(), "Nothing", {}});
    f.fakes.mainThread.runAll();
    EXPECT_FALSE(f.model.statusBannerMessage());
    EXPECT_FALSE(f.model.isUninstalling());
    EXPECT_TRUE(f.model.isScanning());
}

} // namespace
} // namespace bramlet
