/*
 * Follows a disk image from the attach tool's output to mounted folders and a registered device.
 * The first tests give plain text to the parser, the trimming step and the device choice. The
 * fixture tests then run mountDiskImage against a test Mac root, where the returned folders, the
 * session's device list and the tool's call log must agree. A device has to be registered in the
 * ArchiveSession for closing the session to detach it, which is why failures and images without
 * volumes are checked for what they leave there.
 */
#include "Vessik/archive/ArchiveSession.hpp"
#include "Vessik/archive/DiskImage.hpp"

#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using bramlet::test::DiskImageBuilder;
using bramlet::test::MacRoot;
using bramlet::test::problemOf;
using vessik::ArchiveSession;
using vessik::DiskImage::chooseDevice;
using vessik::DiskImage::parseAttachOutput;
namespace fs = std::filesystem;

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// An entity dictionary: dev-entry and mount-point when given (empty text omits the key).
std::string entity(const std::string& device, const std::string& mountPoint = "") {
    // The content hint is an extra key that the parser has to pass over.
    std::string out = "<dict><key>content-hint</key><string>Apple_HFS</string>";
    if (!device.empty()) {
        out += "<key>dev-entry</key><string>" + device + "</string>";
    }
    if (!mountPoint.empty()) {
        out += "<key>mount-point</key><string>" + mountPoint + "</string>";
    }
    return out + "</dict>";
}

std::string attachPlist(const std::string& entities) {
    return header + "<plist version=\"1.0\"><dict><key>system-entities</key><array>" + entities +
           "</array></dict></plist>\n";
}

// The two lists are compared just when the output parses, so failing rows leave them empty.
struct ParseCase {
    const char* name;
    std::string output;
    bool parses;
    std::vector<std::string> devices;
    std::vector<std::string> mountPoints;
};

TEST(DiskImageAttachOutput, ReadsDevicesAndMountPointsInTheToolsOrder) {
    // An empty entity list is a valid result with nothing in it, whereas a missing or wrongly
    // typed list fails the whole parse. The same split holds inside the list: a device of the
    // wrong type is skipped, but an entity that is no dictionary rejects everything. The cut at
    // 150 characters falls inside the plist start tag. Expanding the nested entities would turn
    // ten references into 10,000 characters; the parse fails instead.
    const std::vector<ParseCase> cases = {
        {"partition scheme and two volumes",
         attachPlist(entity("/dev/disk4") + entity("/dev/disk4s1", "/Volumes/A") +
                     entity("/dev/disk4s2", "/Volumes/B")),
         true,
         {"/dev/disk4", "/dev/disk4s1", "/dev/disk4s2"},
         {"/Volumes/A", "/Volumes/B"}},
        {"lead text before the property list",
         "expected CRC32 $1A2B3C4D\nverified\n" +
             attachPlist(entity("/dev/disk7") + entity("/dev/disk7s1", "/Volumes/Lead")),
         true,
         {"/dev/disk7", "/dev/disk7s1"},
         {"/Volumes/Lead"}},
        {"no mount point anywhere",
         attachPlist(entity("/dev/disk4") + entity("/dev/disk4s1")),
         true,
         {"/dev/disk4", "/dev/disk4s1"},
         {}},
        {"no device anywhere", attachPlist(entity("", "/Volumes/A")), true, {}, {"/Volumes/A"}},
        {"empty texts count as missing",
         attachPlist("<dict><key>dev-entry</key><string></string><key>mount-point</key>"
                     "<string></string></dict>" +
                     entity("/dev/disk4s1")),
         true,
         {"/dev/disk4s1"},
         {}},
        {"a device given as a number is ignored",
         attachPlist("<dict><key>dev-entry</key><integer>4</integer></dict>" +
                     entity("/dev/disk4s1", "/Volumes/N")),
         true,
         {"/dev/disk4s1"},
         {"/Volumes/N"}},
        {"an empty entity list", attachPlist(""), true, {}, {}},
        {"no property list at all", "hdiutil: attach failed\n", false, {}, {}},
        {"empty output", "", false, {}, {}},
        {"root is a list",
         header + "<plist version=\"1.0\"><array></array></plist>",
         false,
         {},
         {}},
        {"system-entities missing",
         header + "<plist version=\"1.0\"><dict><key>other</key><array/></dict></plist>",
         false,
         {},
         {}},
        {"system-entities is a dictionary",
         header + "<plist version=\"1.0\"><dict><key>system-entities</key><dict/></dict></plist>",
         false,
         {},
         {}},
        {"one entity is no dictionary",
         attachPlist(entity("/dev/disk4") + "<string>/dev/disk5</string>"),
         false,
         {},
         {}},
        {"truncated property list",
         attachPlist(entity("/dev/disk4")).substr(0, 150),
         false,
         {},
         {}},
        {"an external entity is never loaded",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY xxe SYSTEM "
         "\"file:///etc/passwd\"> ]>\n<plist version=\"1.0\"><dict><key>system-entities</key>"
         "<array><dict><key>dev-entry</key><string>&xxe;</string></dict></array></dict></plist>",
         false,
         {},
         {}},
        {"nested internal entities are not expanded",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!ENTITY a \"aaaaaaaaaa\"> <!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"> <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"> ]>\n"
         "<plist version=\"1.0\"><dict><key>system-entities</key><array><dict><key>dev-entry"
         "</key><string>&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;</string></dict></array></dict></plist>",
         false,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseAttachOutput(c.output);
        // Stops the test on a mismatch, so the lists below are not compared for a row that already
        // went wrong.
        ASSERT_EQ(parsed.has_value(), c.parses);
        if (parsed) {
            EXPECT_EQ(parsed->devices, c.devices);
            EXPECT_EQ(parsed->mountPoints, c.mountPoints);
        }
    }
}

TEST(DiskImageAttachOutput, TrimsToTheXMLDeclarationOrLeavesTheBytesAlone) {
    // The cut is made at the first declaration, so a second one stays part of the text. Without a
    // declaration the input comes back unchanged and the parser gets to reject it.
    EXPECT_EQ(vessik::ArchiveScanner::trimToXMLStart("noise <?xml a <?xml b"), "<?xml a <?xml b");
    EXPECT_EQ(vessik::ArchiveScanner::trimToXMLStart("no declaration"), "no declaration");
    EXPECT_EQ(vessik::ArchiveScanner::trimToXMLStart(""), "");
}

TEST(DiskImageDeviceChoice, PrefersAWholeDiskElseTheShortestEarliestDevice) {
    struct Case {
        std::vector<std::string> devices;
        std::optional<std::string> chosen;
    };
    // A whole disk is the device path followed by digits and nothing else. If no entry has that
    // form, length decides: disk9s1 with 12 characters beats disk10s1 with 13, although it comes
    // later. An empty list gives no device.
    const std::vector<Case> cases = {
        {{"/dev/disk4", "/dev/disk4s1", "/dev/disk4s2"}, "/dev/disk4"},
        {{"/dev/disk4s1"}, "/dev/disk4s1"},
        {{"/dev/disk10s1", "/dev/disk9s1"}, "/dev/disk9s1"},
        {{"/dev/disk4s1", "/dev/disk5"}, "/dev/disk5"},     // a match wins over position
        {{"/dev/disk4s2", "/dev/disk4s1"}, "/dev/disk4s2"}, // equal lengths: the earliest
        {{"/dev/disk", "/dev/disk12s3"}, "/dev/disk"},      // no digits: no whole disk
        {{"x/dev/disk4", "/dev/disk44s1"}, "x/dev/disk4"},  // the pattern is anchored
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.devices));
        EXPECT_EQ(chooseDevice(c.devices), c.chosen);
    }
}

// The test library builds a new fixture object for each test, so mounts, faults and call counts
// start fresh.
class DiskImageMount : public testing::Test {
protected:
    fs::path writeImage(const DiskImageBuilder& builder, const std::string& name = "Suite.dmg") {
        const fs::path image = mac.home() / "Downloads" / name;
        builder.write(image);
        return image;
    }
    MacRoot mac;
};

TEST_F(DiskImageMount, AttachesReadOnlyAndRegistersTheWholeDisk) {
    const fs::path image =
        writeImage(DiskImageBuilder().file("Suite", "Suite.pkg", "xar!").volume("Extras"));
    ArchiveSession session;
    const auto mountPoints = vessik::ArchiveScanner::mountDiskImage(image, session);
    ASSERT_EQ(mountPoints.size(), 2u);
    EXPECT_EQ(mountPoints[0], mac.path("/Volumes/Suite"));
    EXPECT_EQ(mountPoints[1], mac.path("/Volumes/Extras"));
    EXPECT_TRUE(fs::exists(mountPoints[0] / "Suite.pkg"));
    // Both volumes belong to one disk, so the session holds the whole disk once rather than an
    // entry per volume.
    EXPECT_EQ(session.mountedDevices(), std::vector<std::string>{"/dev/disk4"});

    const auto log = mac.callLog();
    // The log is searched for the complete argument array as JSON, so a changed, missing or
    // reordered option makes this fail.
    EXPECT_NE(log.find(nlohmann::json::array({"hdiutil", "attach", image.string(), "-readonly",
                                              "-nobrowse", "-noautoopen", "-plist"})
                           .dump()),
              std::string::npos)
        << log;

    // The same image again: the tool reports the same disk, the session keeps one entry.
    EXPECT_EQ(vessik::ArchiveScanner::mountDiskImage(image, session), mountPoints);
    EXPECT_EQ(session.mountedDevices(), std::vector<std::string>{"/dev/disk4"});

    // Closing detaches the registered disk, and its mount folders disappear with it.
    session.close();
    EXPECT_FALSE(fs::exists(mountPoints[0]));
    // Two attaches and one detach: mounting the same image twice must not lead to a second detach.
    EXPECT_EQ(mac.callCount("hdiutil"), 3);
}

TEST_F(DiskImageMount, AnImageWithoutVolumesYieldsNoFoldersButStaysRegistered) {
    const fs::path image = writeImage(DiskImageBuilder());
    ArchiveSession session;
    EXPECT_TRUE(vessik::ArchiveScanner::mountDiskImage(image, session).empty());
    // The disk is attached even though it offers no folder, so it has to be registered or closing
    // the session would leave it attached.
    EXPECT_EQ(session.mountedDevices(), std::vector<std::string>{"/dev/disk4"});
}

TEST_F(DiskImageMount, IgnoresTextAheadOfThePropertyList) {
    // Faults must be in place before the mount call, since they change what the tool prints during
    // it.
    mac.setFaults("hdiutil", R"({"leadText": "Checksumming Protective Master Boot Record\n"})");
    const fs::path image = writeImage(DiskImageBuilder().volume("Lead"));
    ArchiveSession session;
    EXPECT_EQ(vessik::ArchiveScanner::mountDiskImage(image, session),
              std::vector<fs::path>{mac.path("/Volumes/Lead")});
}

TEST_F(DiskImageMount, FailuresRegisterNothing) {
    struct Case {
        const char* name;
        std::string faults; // empty: none
        std::string message;
    };
    // The row without faults comes first because the loop sets faults and does not clear them
    // between rows. The last row returns a mount point but no device, which is still a failure:
    // there is nothing the session could detach.
    const std::vector<Case> cases = {
        {"the tool refuses a file that is no image", "",
         "hdiutil failed (1) — hdiutil: attach failed - image not recognized"},
        {"output that is no property list", R"({"exitCode": 0, "stdout": "attached\n"})",
         "Could not parse disk image mount output. Inspect Plain.dmg manually."},
        {"a property list without devices",
         nlohmann::json{{"exitCode", 0},
                        {"stdout", attachPlist(entity("", mac.path("/Volumes/X").string()))}}
             .dump(),
         "No disk device returned. Check Finder for mounted volumes."},
    };
    // The image lacks its marker, so the tool refuses it in the first row. The later rows override
    // the tool's exit code and output, which lets one file serve the whole table.
    const fs::path image = writeImage(DiskImageBuilder().volume("X").withoutMarker(), "Plain.dmg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.faults.empty()) {
            mac.setFaults("hdiutil", c.faults);
        }
        // A new session per row keeps a device registered by one row from showing up in the next.
        ArchiveSession session;
        EXPECT_EQ(problemOf([&] { vessik::ArchiveScanner::mountDiskImage(image, session); }),
                  c.message);
        EXPECT_TRUE(session.mountedDevices().empty());
    }
}

} // namespace
