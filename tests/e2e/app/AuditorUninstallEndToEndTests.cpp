// The auditor's uninstall on the sample Mac, with the application side as the unprivileged user
// (the driver program under setpriv): a system copy goes through the administrator prompt to the
// runner as root and into the dated backup folder, a user copy goes to the user's Trash, and the
// list is scanned again after each.
#include "Vessik/base/ToolPaths.hpp"

#include "tests/support/AdminPrompt.hpp"
#include "tests/support/AppBuild.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/SampleMacForUser.hpp"
#include "tests/support/StandinTesting.hpp"
#include "tests/support/ToolRun.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;

class AuditorUninstall : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(appOsascript)) << "the build makes the set-uid prompt only as root";
        SampleMacForUser::prepare(mac, appOsascript);
    }

    nlohmann::json drive(const std::vector<std::string>& arguments) {
        ToolRunOptions options = SampleMacForUser::driverOptions(mac);
        options.timeoutSeconds = 240;
        std::vector<std::string> words{appBundle.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const ToolRun run =
            runTool(fs::path(BRAMLET_TEST_TOOL_DIR) / "auditor_driver", words, options);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return nlohmann::json::parse(run.out, nullptr, false);
    }

    static bool lists(const nlohmann::json& result, const fs::path& path) {
        for (const auto& plugin : result["plugins"]) {
            for (const auto& listed : plugin["paths"]) {
                if (listed == path.string()) {
                    return true;
                }
            }
        }
        return false;
    }

    MacRoot mac;
};

TEST_F(AuditorUninstall, ASystemCopyGoesToTheDatedBackupThroughTheRunnerAsRoot) {
    const fs::path copy = mac.path("/Library/Audio/Plug-Ins/VST3/Kettle Drums.vst3");
    ASSERT_TRUE(lists(drive({"list"}), copy));

    const nlohmann::json result = drive({"remove", copy.string()});
    const std::string banner = result["banner"];
    EXPECT_TRUE(banner.starts_with("Removed 1 plugin bundle (backed up to ")) << result;
    EXPECT_FALSE(result["isError"].get<bool>());
    EXPECT_FALSE(fs::exists(copy));
    // One dated backup folder, holding the bundle under its format, owned by root.
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(vessik::PluginConstants::backupRoot())) {
        backups.push_back(entry.path());
    }
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(backups.front().filename().string().starts_with("Uninstalled-"));
    EXPECT_NE(banner.find(backups.front().string()), std::string::npos) << banner;
    const fs::path backedUp = backups.front() / "VST3/Kettle Drums.vst3";
    EXPECT_TRUE(fs::is_directory(backedUp));
    EXPECT_EQ(statOf(backups.front()).st_uid, 0u);
    EXPECT_EQ(shownPrompts(mac), std::vector<std::string>{"Bramlet needs administrator privileges "
                                                          "to remove 1 system plugin bundle."});
    // The rescan after the run no longer lists the copy.
    EXPECT_EQ(result["scans"], 2);
    EXPECT_FALSE(lists(result, copy));
    EXPECT_TRUE(lists(result, mac.path("/Library/Audio/Plug-Ins/VST3/Kettle Synth.vst3")));
}

TEST_F(AuditorUninstall, AUserCopyGoesToTheTrashWithoutAPrompt) {
    const fs::path copy = mac.home() / "Library/Audio/Plug-Ins/Components/Kettle Echo.component";
    ASSERT_TRUE(lists(drive({"list"}), copy));

    const nlohmann::json result = drive({"remove", copy.string()});
    EXPECT_EQ(result["banner"], "Moved 1 user copy to Trash.") << result;
    EXPECT_FALSE(result["isError"].get<bool>());
    EXPECT_FALSE(fs::exists(copy));
    // The desktop's Trash in the user's home, with the bundle whole.
    const fs::path trashed = mac.home() / ".local/share/Trash/files/Kettle Echo.component";
    EXPECT_TRUE(fs::is_regular_file(trashed / "Contents/Info.plist")) << trashed;
    EXPECT_EQ(mac.callCount("osascript"), 0);
    EXPECT_FALSE(fs::exists(vessik::PluginConstants::backupRoot()) &&
                 !fs::is_empty(vessik::PluginConstants::backupRoot()));
    EXPECT_EQ(result["scans"], 2);
    EXPECT_FALSE(lists(result, copy));
}

} // namespace
} // namespace bramlet::test
