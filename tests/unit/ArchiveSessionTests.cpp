/*
 * Checks how a session collects mounted devices and temporary folders and gives them back, on
 * close() or at the latest on destruction. Images are attached with the hdiutil found under a
 * MacRoot, which records each tool call; detachedDevices() reads that record, so the tests can
 * check the order and number of detach calls. In a fresh root the first image becomes /dev/disk4
 * and the next /dev/disk5, so the device names in the expectations follow from the order of
 * attaching. Each test declares its MacRoot before its sessions, so that it still exists when
 * their destructors clean up.
 */
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/archive/DiskImage.hpp"
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ScopedVariable.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

namespace {

using bramlet::test::DiskImageBuilder;
using bramlet::test::MacRoot;
using vessik::ArchiveSession;
namespace fs = std::filesystem;

// The devices of every "hdiutil detach" call, in call order.
std::vector<std::string> detachedDevices(const MacRoot& mac) {
    std::vector<std::string> devices;
    std::istringstream in(mac.callLog());
    std::string line;
    while (std::getline(in, line)) {
        // Each line of the log is one JSON array of the program name and its arguments, here
        // ["hdiutil", "detach", device, "-quiet"]. The size is tested first, so the indexes after
        // it are in range.
        const auto call = nlohmann::json::parse(line);
        if (call.size() == 4 && call[0] == "hdiutil" && call[1] == "detach") {
            // Being part of the helper, this check applies in every test that asks for the
            // detached devices.
            EXPECT_EQ(call[3], "-quiet");
            devices.push_back(call[2]);
        }
    }
    return devices;
}

fs::path writeImage(const MacRoot& mac, const std::string& volume) {
    // Image and volume share a name, so images for different volumes never overwrite each other
    // within one root.
    const fs::path image = mac.home() / (volume + ".dmg");
    DiskImageBuilder().file(volume, "readme.txt", "hello").write(image);
    return image;
}

// Goes through the scanner, which registers the device with the session. The image has one volume,
// so the first path is the only one, and at() throws if there is none.
fs::path attach(const MacRoot& mac, ArchiveSession& session, const std::string& volume) {
    return vessik::ArchiveScanner::mountDiskImage(writeImage(mac, volume), session).at(0);
}

// Attaches an image behind every session's back, so that its device exists when registered.
void attachUnregistered(const MacRoot& mac, const std::string& volume) {
    vessik::Subprocess::runChecked(mac.path("/usr/bin/hdiutil"),
                                   {"attach", writeImage(mac, volume).string(), "-plist"}, 60);
}

TEST(ArchiveSession, ClosingANewSessionRunsNoToolAndMarksItClosed) {
    MacRoot mac;
    ArchiveSession session;
    EXPECT_FALSE(session.isClosed());
    session.close();
    EXPECT_TRUE(session.isClosed());
    // Closing twice has to be harmless.
    session.close();
    EXPECT_TRUE(session.isClosed());
    EXPECT_EQ(mac.callCount("hdiutil"), 0);
}

TEST(ArchiveSession, MarkingClosedStopsUseButReleasesNothingUntilClose) {
    MacRoot mac;
    ArchiveSession session;
    const fs::path folder = session.makeTemporaryDirectory("plugin-zip-");
    session.markClosed();
    EXPECT_TRUE(session.isClosed());
    EXPECT_TRUE(fs::exists(folder));
    // The folder is still listed after marking, which is what lets the later close() find and
    // delete it.
    EXPECT_EQ(session.temporaryDirectories(), std::vector<fs::path>{folder});
    session.close();
    EXPECT_FALSE(fs::exists(folder));
}

TEST(ArchiveSession, MakesDistinctPrivateFoldersInTheTemporaryDirectory) {
    MacRoot mac;
    ArchiveSession session;
    // The mask belongs to the whole process, so it is restored right after the two calls, before
    // an assertion can end the test.
    const mode_t savedMask = ::umask(0); // the folder must be 0700 whatever the mask allows
    const fs::path first = session.makeTemporaryDirectory("plugin-zip-");
    const fs::path second = session.makeTemporaryDirectory("plugin-zip-");
    ::umask(savedMask);
    EXPECT_NE(first, second);
    for (const auto& folder : {first, second}) {
        EXPECT_EQ(folder.parent_path(), mac.tmp());
        const std::string name = folder.filename().string();
        // A UUID in text form has 36 characters, 32 hexadecimal digits and 4 hyphens, so the name
        // is 11 + 36 = 47 long. As an assertion this also keeps substr(11) below from running on a
        // name that is too short.
        ASSERT_EQ(name.size(), std::string("plugin-zip-").size() + 36);
        EXPECT_EQ(name.rfind("plugin-zip-", 0), 0u);
        const std::string uuid = name.substr(11);
        EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << uuid;
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    }
    EXPECT_EQ(session.temporaryDirectories(), (std::vector<fs::path>{first, second}));
}

TEST(ArchiveSession, AFolderThatCannotBeMadeIsThrownAndNotRegistered) {
    MacRoot mac;
    bramlet::test::writeFile(mac.root() / "not-a-folder", "x");
    // Nothing can be created below a regular file, so making the folder is bound to fail.
    const bramlet::test::ScopedVariable temporary("TMPDIR", (mac.root() / "not-a-folder").c_str());
    ArchiveSession session;
    EXPECT_THROW(session.makeTemporaryDirectory("plugin-plan-"), std::system_error);
    EXPECT_TRUE(session.temporaryDirectories().empty());
}

TEST(ArchiveSession, KeepsEachDeviceOnceAcrossRegistrationAndAbsorb) {
    MacRoot mac;
    attachUnregistered(mac, "Four"); // /dev/disk4
    attachUnregistered(mac, "Five"); // /dev/disk5
    ArchiveSession scan;
    scan.registerMountedDevice("/dev/disk4");
    // The repeated registration is deliberate: a device listed twice would be detached twice.
    scan.registerMountedDevice("/dev/disk4");
    EXPECT_EQ(scan.mountedDevices(), std::vector<std::string>{"/dev/disk4"});

    ArchiveSession input;
    input.close(); // a closed session still takes registrations, and absorb leaves its flag
    const fs::path folder = input.makeTemporaryDirectory("plugin-zip-");
    input.registerMountedDevice("/dev/disk5");
    // This device is already known to scan, so absorbing adds only /dev/disk5 and leaves
    // /dev/disk4 in its place at the front.
    input.registerMountedDevice("/dev/disk4");
    scan.absorb(input);
    EXPECT_EQ(scan.mountedDevices(), (std::vector<std::string>{"/dev/disk4", "/dev/disk5"}));
    EXPECT_EQ(scan.temporaryDirectories(), std::vector<fs::path>{folder});
    EXPECT_TRUE(input.isClosed());
    EXPECT_FALSE(scan.isClosed());
    EXPECT_TRUE(input.mountedDevices().empty());
    EXPECT_TRUE(input.temporaryDirectories().empty());

    // Absorbing empties the source, so a session that absorbs itself has to be left as it is, or
    // it would lose track of everything it holds.
    scan.absorb(scan);
    EXPECT_EQ(scan.mountedDevices(), (std::vector<std::string>{"/dev/disk4", "/dev/disk5"}));
    EXPECT_EQ(scan.temporaryDirectories(), std::vector<fs::path>{folder});

    input.close(); // emptied by absorb: nothing to do
    EXPECT_TRUE(fs::exists(folder));
    // The devices now belong to scan alone; closing the session they came from must not detach
    // them.
    EXPECT_TRUE(detachedDevices(mac).empty());
    scan.close();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(detachedDevices(mac), (std::vector<std::string>{"/dev/disk5", "/dev/disk4"}));
}

TEST(ArchiveSession, DetachesNewestDeviceFirstThenDeletesEveryFolder) {
    MacRoot mac;
    ArchiveSession session;
    // Folders and images alternate here, so the session has to keep the order of the devices apart
    // from that of the folders.
    const fs::path olderFolder = session.makeTemporaryDirectory("plugin-zip-");
    const fs::path firstVolume = attach(mac, session, "First");
    const fs::path newerFolder = session.makeTemporaryDirectory("plugin-plan-");
    const fs::path secondVolume = attach(mac, session, "Second");
    // A folder with contents shows that the deletion goes through all levels.
    bramlet::test::writeFile(newerFolder / "nested/choices.plist", "<plist/>");
    ASSERT_EQ(session.mountedDevices(), (std::vector<std::string>{"/dev/disk4", "/dev/disk5"}));

    std::vector<std::string> lines;
    session.close([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(detachedDevices(mac), (std::vector<std::string>{"/dev/disk5", "/dev/disk4"}));
    EXPECT_TRUE(lines.empty());
    for (const auto& gone : {olderFolder, newerFolder, firstVolume, secondVolume}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    EXPECT_TRUE(session.mountedDevices().empty());
    EXPECT_TRUE(session.temporaryDirectories().empty());
}

TEST(ArchiveSession, ADeviceThatStaysBusyIsTriedThreeTimesThenReportedOnce) {
    MacRoot mac;
    ArchiveSession session;
    const fs::path folder = session.makeTemporaryDirectory("plugin-zip-");
    const fs::path volume = attach(mac, session, "Busy");
    // Set only after attaching; from here on, every detach of this device fails.
    mac.setFaults("hdiutil", R"({"busy": ["/dev/disk4"]})");

    std::vector<std::string> lines;
    bool folderExistedWhenReported = false;
    const auto start = std::chrono::steady_clock::now();
    session.close([&](const std::string& line) {
        lines.push_back(line);
        folderExistedWhenReported = fs::exists(folder); // devices come before folders
    });
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(detachedDevices(mac), std::vector<std::string>(3, "/dev/disk4"));
    EXPECT_EQ(lines, std::vector<std::string>{"Please eject /dev/disk4 manually."});
    EXPECT_TRUE(folderExistedWhenReported);
    // Three pauses of about a second fit, with a little slack for the clock; two would fall short,
    // so leaving out the last pause would show.
    EXPECT_GE(elapsed, std::chrono::milliseconds(2900)); // a pause after every failed try
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(volume)); // still attached: the user was told to eject it
}

TEST(ArchiveSession, ADetachThatSucceedsOnALaterTryReportsNothing) {
    MacRoot mac;
    ArchiveSession session;
    const fs::path volume = attach(mac, session, "Slow"); // hdiutil call 1
    // The count covers all hdiutil calls in this root: call 1 attaches, call 2 is the first detach
    // and fails, call 3 succeeds. That gives the two detach calls expected below; another attach
    // before this point would shift the number.
    mac.setFaults("hdiutil", R"({"exitCode": 16, "failCall": 2, "stderr": "busy"})");
    std::vector<std::string> lines;
    session.close([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(detachedDevices(mac).size(), 2u);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(fs::exists(volume));
}

TEST(ArchiveSession, DestructionCleansUpWhatWasRegisteredAfterClose) {
    MacRoot mac;
    fs::path folder;
    fs::path volume;
    {
        // The inner scope ends the session while mac is still there to be examined.
        ArchiveSession session;
        // Closed before anything is registered, so the destructor cannot take the closed flag as a
        // sign that nothing is left to release.
        session.close();
        folder = session.makeTemporaryDirectory("plugin-zip-");
        volume = attach(mac, session, "Late");
        EXPECT_TRUE(fs::exists(folder));
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(volume));
    EXPECT_EQ(detachedDevices(mac), std::vector<std::string>{"/dev/disk4"});
}

} // namespace
