// The hdiutil stand-in on its own: what it prints, what it leaves under /Volumes, and where it
// refuses as the real tool does.
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/MacRoot.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using bramlet::test::DiskImageBuilder;
using bramlet::test::MacRoot;
using vessik::Subprocess::Output;
namespace fs = std::filesystem;

// Each test builds images with image(), runs the tool as a child process and compares its output
// and the state of /Volumes under its own MacRoot. Attachments outlive the process that made them:
// one run attaches, and later runs report, refuse or detach the same disk. Device numbers start at
// /dev/disk4 in a new MacRoot and follow the order of attaching, so the tests name devices
// outright and their attach calls must keep their order.
class HdiutilStandin : public testing::Test {
protected:
    Output hdiutil(const std::vector<std::string>& arguments) {
        return vessik::Subprocess::run(mac.path("/usr/bin/hdiutil"), arguments, 60,
                                       vessik::Subprocess::defaultEnvironment());
    }
    Output attach(const fs::path& image) {
        return hdiutil(
            {"attach", image.string(), "-readonly", "-nobrowse", "-noautoopen", "-plist"});
    }
    fs::path image(const DiskImageBuilder& builder, const std::string& name) {
        const fs::path path = mac.home() / name;
        builder.write(path);
        return path;
    }
    MacRoot mac;
};

TEST_F(HdiutilStandin, AttachPrintsTheEntitiesAndMountsEachVolumeReadOnly) {
    // Two volumes in one image, in this order: Suite becomes slice s1 and Docs, which has no
    // files, s2.
    const fs::path suite = image(DiskImageBuilder()
                                     .file("Suite", "Extras/Suite.pkg", "xar!", 0644)
                                     .symlink("Suite", "Applications", "/Applications")
                                     .volume("Docs"),
                                 "Suite.dmg");
    const Output out = attach(suite);
    ASSERT_EQ(out.exitCode, 0) << out.stderrText();
    const std::string& plist = out.stdoutData;
    EXPECT_EQ(plist.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist", 0), 0u);
    const std::string volumes = mac.path("/Volumes").string();
    // The plist is searched as text, so the tabs and line breaks between a key and its value
    // matter. They tie each mount point to the device listed just before it. Mount points are real
    // host paths inside the Mac root, not plain /Volumes.
    for (const std::string& piece : std::vector<std::string>{
             "<key>system-entities</key>", "<string>GUID_partition_scheme</string>",
             "<key>dev-entry</key>\n\t\t\t<string>/dev/disk4</string>",
             "<string>/dev/disk4s1</string>\n\t\t\t<key>mount-point</key>\n\t\t\t<string>" +
                 volumes + "/Suite</string>",
             "<string>/dev/disk4s2</string>\n\t\t\t<key>mount-point</key>\n\t\t\t<string>" +
                 volumes + "/Docs</string>",
             "<key>content-hint</key>\n\t\t\t<string>Apple_HFS</string>"}) {
        EXPECT_NE(plist.find(piece), std::string::npos) << piece << "\n" << plist;
    }
    const fs::path pkg = mac.path("/Volumes/Suite/Extras/Suite.pkg");
    EXPECT_EQ(bramlet::test::readFile(pkg), "xar!");
    // The builder was given 0644 for this file. Mounted read-only it loses its write bits, which
    // leaves 0444.
    EXPECT_EQ(fs::status(pkg).permissions(), fs::perms(0444));
    EXPECT_EQ(fs::status(mac.path("/Volumes/Suite")).permissions(), fs::perms(0555));
    // The target stays as stored and is not rewritten to a path inside the Mac root.
    EXPECT_EQ(fs::read_symlink(mac.path("/Volumes/Suite/Applications")), "/Applications");

    // Attaching it again reports the same disk; another image takes the next number, and a
    // volume name already in use gets a number of its own.
    EXPECT_EQ(attach(suite).stdoutData, plist);
    // Suite.dmg is still attached at this point, which is why this image gets disk5 and its
    // volume, also called Suite, is mounted as "Suite 1".
    const Output other = attach(image(DiskImageBuilder().volume("Suite"), "Other.dmg"));
    EXPECT_NE(other.stdoutData.find("<string>/dev/disk5s1</string>\n\t\t\t<key>mount-point"
                                    "</key>\n\t\t\t<string>" +
                                    volumes + "/Suite 1</string>"),
              std::string::npos)
        << other.stdoutData;
}

TEST_F(HdiutilStandin, DetachRemovesTheVolumesAndFailsForUnknownOrBusyDevices) {
    // A.dmg becomes disk4 and B.dmg disk5. The steps below rely on that, hence the ASSERTs.
    ASSERT_EQ(attach(image(DiskImageBuilder().file("A", "a.txt", "a"), "A.dmg")).exitCode, 0);
    ASSERT_EQ(attach(image(DiskImageBuilder().file("B", "b.txt", "b"), "B.dmg")).exitCode, 0);

    // The fault covers disk5 only. A busy device must keep its volume mounted, and the fault has
    // to be cleared before the detach that is meant to succeed.
    mac.setFaults("hdiutil", R"({"busy": ["/dev/disk5"]})");
    const Output busy = hdiutil({"detach", "/dev/disk5", "-quiet"});
    EXPECT_EQ(busy.exitCode, 16);
    EXPECT_EQ(busy.stderrData, "hdiutil: couldn't unmount \"disk5\" - Resource busy\n");
    EXPECT_TRUE(fs::exists(mac.path("/Volumes/B/b.txt")));
    mac.setFaults("hdiutil", "{}");

    const Output quiet = hdiutil({"detach", "/dev/disk5", "-quiet"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.stdoutData, "");
    EXPECT_FALSE(fs::exists(mac.path("/Volumes/B")));
    // Detaching one image must leave the other's volume in place.
    EXPECT_TRUE(fs::exists(mac.path("/Volumes/A/a.txt")));

    const Output again = hdiutil({"detach", "/dev/disk5", "-quiet"});
    EXPECT_EQ(again.exitCode, 1);
    // -quiet silences the success message on standard output, not the error.
    EXPECT_EQ(again.stderrData, "hdiutil: detach failed - No such file or directory\n");

    // A mount point works in place of a device name. Without -quiet the tool reports the disk it
    // belonged to, here disk4.
    const Output byMountPoint = hdiutil({"detach", mac.path("/Volumes/A").string()});
    EXPECT_EQ(byMountPoint.exitCode, 0);
    EXPECT_EQ(byMountPoint.stdoutData, "\"disk4\" ejected.\n");
    EXPECT_FALSE(fs::exists(mac.path("/Volumes/A")));
}

TEST_F(HdiutilStandin, RefusesWhatTheRealToolRefuses) {
    const fs::path good = image(DiskImageBuilder().volume("Good"), "Good.dmg");
    // Holds the same volume as Good.dmg and lacks only the marker, so the marker decides whether
    // an image is recognized.
    const fs::path plainTar = image(DiskImageBuilder().volume("Good").withoutMarker(), "Tar.dmg");
    const fs::path text = mac.home() / "notes.dmg";
    bramlet::test::writeFile(text, "just some text\n");
    // From /Volumes, this name enters V and climbs twice, which would put the file at "escape" in
    // the Mac root. The volume V itself is valid, so an attach that stopped halfway could leave it
    // mounted; both places are checked at the end.
    const fs::path climbing =
        image(DiskImageBuilder().volume("V").rawFile("V/../../escape", "x"), "Climb.dmg");
    // The file lies at the top level, outside any volume, so there is no mount point it could
    // belong to.
    const fs::path looseFile = image(DiskImageBuilder().rawFile("top.txt", "x"), "Loose.dmg");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string stderrText;
    };
    // Good.dmg appears only with arguments that are wrong, so no case may mount anything. The
    // detach cases name a disk that is not attached and still expect the usage text: arguments are
    // judged before the device is looked up.
    const std::vector<Case> cases = {
        {{"attach", text.string(), "-plist"}, 1, "hdiutil: attach failed - image not recognized\n"},
        {{"attach", plainTar.string(), "-plist"},
         1,
         "hdiutil: attach failed - image not recognized\n"},
        {{"attach", (mac.home() / "missing.dmg").string(), "-plist"},
         1,
         "hdiutil: attach failed - No such file or directory\n"},
        {{"attach", climbing.string(), "-plist"}, 1, "hdiutil: attach failed - corrupt image\n"},
        {{"attach", looseFile.string(), "-plist"}, 1, "hdiutil: attach failed - corrupt image\n"},
        {{"attach", good.string(), "-readonly", "-browse"},
         1,
         "Usage: hdiutil attach [options] <image>\n"},
        {{"attach", "-readonly", good.string()}, 1, "Usage: hdiutil attach [options] <image>\n"},
        {{"attach"}, 1, "Usage: hdiutil attach [options] <image>\n"},
        {{"detach", "/dev/disk4", "-force"}, 1, "Usage: hdiutil detach [options] <devname>\n"},
        {{"detach", "-quiet", "/dev/disk4"}, 1, "Usage: hdiutil detach [options] <devname>\n"},
        {{"eject", "/dev/disk4"}, 1, "Usage: hdiutil <verb> <options>\n"},
    };
    for (const auto& c : cases) {
        // Adds the arguments to any failure below, as the cases share the same three checks.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Output out = hdiutil(c.arguments);
        EXPECT_EQ(out.exitCode, c.status);
        EXPECT_EQ(out.stderrData, c.stderrText);
        EXPECT_EQ(out.stdoutData, "");
    }
    EXPECT_FALSE(fs::exists(mac.root() / "escape"));
    EXPECT_TRUE(fs::is_empty(mac.path("/Volumes")));
}

} // namespace
