// The batch view model from the first drop to the summary, across the real privilege boundary:
// the driver runs it as the unprivileged user with the library's preview and the real
// coordinator on a real event loop; the set-uid prompt runs the bundle's runner as root.
#include "Vessik/base/Versioning.hpp"

#include "tests/support/AdminPrompt.hpp"
#include "tests/support/AppBuild.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/SampleMac.hpp"
#include "tests/support/SampleMacForUser.hpp"
#include "tests/support/ToolRun.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;

const fs::path driver = fs::path(BRAMLET_BUILD_DIR) / "tests/tools/batch_driver";
const fs::path rescanDriver = fs::path(BRAMLET_BUILD_DIR) / "tests/tools/rescan_driver";

// Runs `program` as the user on the sample Mac laid out in `mac` with `first`, then the Synth
// package, the Echo archive and the Bass image, and reads the JSON it prints.
nlohmann::json runOnSampleInstallers(const MacRoot& mac, const fs::path& program,
                                     const std::string& first) {
    const fs::path installers = SampleMacForUser::prepare(mac, appOsascript);
    ToolRunOptions options = SampleMacForUser::driverOptions(mac);
    options.timeoutSeconds = 600;
    const ToolRun run = runTool(program,
                                {first, (installers / SampleMac::synthPackage).string(),
                                 (installers / SampleMac::echoZip).string(),
                                 (installers / SampleMac::bassImage).string()},
                                options);
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

TEST(BatchViewModelEndToEnd, PreviewsConfirmsAndInstallsTheSampleMacWithItsSummary) {
    ASSERT_TRUE(fs::exists(appOsascript)) << "the build makes the set-uid prompt only as root";
    MacRoot mac;
    const auto out = runOnSampleInstallers(mac, driver, appBundle.string());

    EXPECT_EQ(out["scanEnded"], true);
    EXPECT_EQ(out["scanError"], nullptr);
    ASSERT_EQ(out["plans"].size(), 4u) << out.dump(2);
    ASSERT_EQ(out["canInstall"], true);
    EXPECT_EQ(out["runEnded"], true);

    // Every plan confirmed, and what the summary counts is on disk.
    std::int64_t verified = 0;
    for (const auto& plan : out["plans"]) {
        const auto& state = out["states"][plan["id"].get<std::string>()];
        EXPECT_EQ(state["case"], "succeeded") << plan["label"] << ": " << state.dump();
        EXPECT_EQ(state["needsReview"], false) << plan["label"];
        verified += state["verifiedCount"].get<std::int64_t>();
        for (const auto& target : plan["targets"]) {
            if (target["selected"] == true) {
                EXPECT_EQ(versionOf(target["path"].get<std::string>()), target["version"])
                    << target["path"];
            }
        }
    }
    const auto& summary = out["summary"];
    EXPECT_EQ(summary["completedCount"], 4);
    EXPECT_EQ(summary["totalPlanned"], 4);
    EXPECT_EQ(summary["verifiedVersionCount"], verified);
    EXPECT_GT(verified, 0);
    EXPECT_EQ(summary["stoppedEarly"], false);
    EXPECT_EQ(summary["errorMessage"], nullptr) << out["log"].dump(2);
    EXPECT_EQ(out["hookCalls"], 1);
    EXPECT_EQ(out["hasActiveSession"], false);

    const auto log = out["log"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "=== Starting Privileged Batch Installation (4 package(s)) ==="),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Preparing installers\u2026"), log.end());
    // Every package was staged, the disk image's read-only bundle as well.
    for (const std::string& line : log) {
        EXPECT_FALSE(line.starts_with("Could not copy")) << line;
    }
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{"Bramlet needs administrator "
                                                          "privileges to install 4 approved "
                                                          "plugin packages."});
    // The scan's folders and the disk image are gone, and so is the run folder.
    EXPECT_TRUE(fs::is_empty(mac.tmp())) << fs::directory_iterator(mac.tmp())->path();
    EXPECT_FALSE(fs::exists(mac.path("/Volumes") / SampleMac::bassVolume));
}

// Rescans and format switches in quick succession, none waiting for the scan before it: a scan
// that attaches the disk image while the replaced scan's session detaches it would lose the
// image's two plans, or flag a correctly signed image as changed.
TEST(BatchViewModelEndToEnd, QuickRescansAndFormatSwitchesKeepTheDiskImagesPlans) {
    ASSERT_TRUE(fs::exists(appOsascript)) << "the build makes the set-uid prompt only as root";
    MacRoot mac;
    const auto out = runOnSampleInstallers(mac, rescanDriver, "20");
    EXPECT_EQ(out["scanEnded"], true);
    EXPECT_EQ(out["scanError"], nullptr);

    const auto& previews = out["previews"];
    EXPECT_EQ(previews.size(), 21u) << "the first scan's and one for each round";
    for (std::size_t i = 0; i < previews.size(); ++i) {
        const auto labels = previews[i]["plans"].get<std::vector<std::string>>();
        const auto fromImage = std::count_if(labels.begin(), labels.end(), [](const auto& label) {
            return label.ends_with(SampleMac::bassPackage) ||
                   label.ends_with(SampleMac::bassLiteBundle);
        });
        EXPECT_EQ(fromImage, 2) << "preview " << i << ": " << previews[i].dump();
        EXPECT_TRUE(previews[i]["flagged"].empty())
            << "preview " << i << ": " << previews[i].dump();
    }
    // Every replaced session was closed: no image stays attached, no folder stays behind.
    EXPECT_FALSE(fs::exists(mac.path("/Volumes") / SampleMac::bassVolume));
    EXPECT_TRUE(fs::is_empty(mac.tmp())) << fs::directory_iterator(mac.tmp())->path();
}

} // namespace
} // namespace bramlet::test
