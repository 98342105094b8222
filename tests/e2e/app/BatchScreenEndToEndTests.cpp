// The batch screen from the drop to the exported report, across the real privilege boundary:
// the driver shows the screen as the unprivileged user on the offscreen platform, with the
// library's preview and the real coordinator; the set-uid prompt runs the bundle's runner as
// root. What the screen said is compared with what is on disk afterwards.
#include "Vessik/base/Versioning.hpp"

#include "tests/support/AdminPrompt.hpp"
#include "tests/support/AppBuild.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/SampleMac.hpp"
#include "tests/support/SampleMacForUser.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/ToolRun.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;

const fs::path driver = fs::path(BRAMLET_BUILD_DIR) / "tests/tools/batch_screen_driver";

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BatchScreenEndToEnd, DropPreviewConfirmInstallAndExportOnTheSampleMac) {
    ASSERT_TRUE(fs::exists(appOsascript)) << "the build makes the set-uid prompt only as root";
    MacRoot mac;
    const fs::path installers = SampleMacForUser::prepare(mac, appOsascript);
    const fs::path shots = mac.home() / "Screenshots";
    const fs::path report = mac.home() / "Bramlet Report.txt";
    fs::create_directories(shots);
    chownTree(shots);

    ToolRunOptions options = SampleMacForUser::driverOptions(mac);
    options.timeoutSeconds = 600;
    options.extraEnvironment.insert(
        {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", mac.tmp().string()}});
    const ToolRun run = runTool(driver,
                                {appBundle.string(), shots.string(), report.string(),
                                 (installers / SampleMac::synthPackage).string(),
                                 (installers / SampleMac::echoZip).string(),
                                 (installers / SampleMac::bassImage).string()},
                                options);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = nlohmann::json::parse(run.out);
    // The pictures the driver took, for a person to look at with the others.
    const fs::path screenshots = fs::path(BRAMLET_BUILD_DIR) / "screenshots";
    fs::create_directories(screenshots);
    for (const auto& shot : fs::directory_iterator(shots)) {
        fs::copy_file(shot.path(), screenshots / shot.path().filename(),
                      fs::copy_options::overwrite_existing);
    }

    // The drop and the preview as the screen showed them.
    EXPECT_EQ(out["dragAccepted"], true);
    EXPECT_EQ(out["dropAccepted"], true);
    ASSERT_EQ(out["scanEnded"], true);
    ASSERT_EQ(out["scanError"], nullptr) << out["log"].dump(2);
    EXPECT_EQ(out["queueHeadline"], "Install Queue (4 of 4 selected)");
    EXPECT_EQ(out["installButton"], "Install (4)");
    ASSERT_EQ(out["previewRows"].size(), 4u);
    std::map<std::string, std::string> previewBadges;
    for (const auto& row : out["previewRows"]) {
        previewBadges[row["label"]] = row["badge"];
        EXPECT_FALSE(row["targetLines"].empty()) << row["label"];
    }
    EXPECT_EQ(previewBadges.size(), 4u);
    for (const auto& [label, badge] : previewBadges) {
        EXPECT_TRUE(badge == "New" || badge == "Update") << label << ": " << badge;
    }

    // The sheet, the run and its summary.
    EXPECT_EQ(out["sheetShown"], true);
    EXPECT_EQ(out["sheetTitle"], "Ready to Install 4 Packages");
    EXPECT_EQ(out["runStarted"], true);
    ASSERT_EQ(out["runEnded"], true);
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{"Bramlet needs administrator "
                                                          "privileges to install 4 approved "
                                                          "plugin packages."});
    const std::string headline = out["summaryHeadline"];
    std::smatch counts;
    ASSERT_TRUE(std::regex_match(
        headline, counts,
        std::regex("Completed with Warnings — 4 packages, ([0-9]+) versions? verified")))
        << headline << "\n"
        << out["log"].dump(2);
    // The Synth installer leaves its VST2 unchecked: the one warning of the run.
    EXPECT_EQ(out["summarySymbol"], "exclamationmark.triangle.fill");
    ASSERT_EQ(out["warningBullets"].size(), 1u);
    EXPECT_EQ(out["warningBullets"][0].get<std::string>().rfind("• Kettle Synth.vst — 1.0 → 1.2 "
                                                                "skipped | ",
                                                                0),
              0u)
        << out["warningBullets"];
    EXPECT_EQ(out["actionAfterRun"], "Rescan");

    // Each row's verified count is what is on disk now: every selected target at its version.
    std::map<std::string, int> selectedPerPlan;
    for (const auto& target : out["targets"]) {
        if (target["selected"] == true) {
            EXPECT_EQ(versionOf(target["path"].get<std::string>()), target["version"])
                << target["path"];
            // Put in place by the runner as root, for a screen that ran as nobody.
            struct stat info {};
            ASSERT_EQ(::lstat(target["path"].get<std::string>().c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, 0u) << target["path"];
            ++selectedPerPlan[target["plan"]];
        }
    }
    int verifiedTotal = 0;
    for (const auto& row : out["summaryRows"]) {
        const std::string badge = row["badge"];
        std::smatch verified;
        ASSERT_TRUE(std::regex_match(badge, verified, std::regex("Verified \\(([0-9]+)\\)")))
            << row["label"] << ": " << badge;
        EXPECT_EQ(std::stoi(verified[1]), selectedPerPlan[row["id"]]) << row["label"];
        verifiedTotal += std::stoi(verified[1]);
    }
    EXPECT_EQ(std::stoi(counts[1]), verifiedTotal);
    EXPECT_GT(verifiedTotal, 0);

    // The exported report holds the run's log.
    ASSERT_TRUE(fs::exists(report));
    const std::string text = contentsOf(report);
    EXPECT_EQ(text.rfind("Bramlet Batch Install Report — Generated ", 0), 0u) << text;
    EXPECT_NE(text.find("Plans: 4 | Flagged: 0 | Skipped uninstallers: 0"), std::string::npos);
    EXPECT_NE(text.find("=== Starting Privileged Batch Installation (4 package(s)) ==="),
              std::string::npos);
    EXPECT_EQ(fs::status(report).permissions() & fs::perms::others_write, fs::perms::none);
}

} // namespace
} // namespace bramlet::test
