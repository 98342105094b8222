/*
 * Builds everything first, as the calling process, and only then passes ownership to the
 * unprivileged user, so that what the build created is included. Drivers are then pointed at the
 * same folders through their environment.
 */
#include "tests/support/SampleMacForUser.hpp"

#include "tests/support/AdminPrompt.hpp"
#include "tests/support/SampleMac.hpp"
#include "tests/support/StandinTesting.hpp"

namespace bramlet::test::SampleMacForUser {

namespace fs = std::filesystem;

fs::path prepare(const MacRoot& mac, const fs::path& osascriptBuild) {
    useOsascriptBuild(mac, osascriptBuild);
    serveAdminPrompt(mac);
    const fs::path installers = SampleMac::build(mac);
    fs::create_directories(mac.tmp());
    chownTree(mac.home());
    chownTree(mac.tmp());
    // chownTree() throws when its top folder is missing, so /Volumes must exist by now.
    chownTree(mac.path("/Volumes"));
    makeFolder(mac.standinState(nobodyId), 0755);
    return installers;
}

ToolRunOptions driverOptions(const MacRoot& mac) {
    ToolRunOptions options;
    options.asNobody = true;
    options.extraEnvironment = {{"BRAMLET_MAC_ROOT", mac.root().string()},
                                {"HOME", mac.home().string()},
                                {"TMPDIR", mac.tmp().string()}};
    return options;
}

} // namespace bramlet::test::SampleMacForUser
