// A dropped folder holding a ZIP that holds a disk image that holds a package and a loose
// bundle: both passes of the expansion through the real ditto and hdiutil stand-ins, then the
// session's close, which must leave neither a folder nor an attached image behind.
#include "Vessik/archive/ArchiveScanner.hpp"
#include "Vessik/archive/ArchiveSession.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/ZipWriter.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace {

using bramlet::test::BundleBuilder;
using bramlet::test::DiskImageBuilder;
using bramlet::test::MacRoot;
using bramlet::test::PackageSpec;
using bramlet::test::ZipWriter;
using vessik::ArchiveSession;
using vessik::ArchiveScanner::Candidate;
using vessik::ArchiveScanner::ScanContext;
namespace fs = std::filesystem;

TEST(ArchiveExpansionEndToEnd, FindsThePackageAndBundleInsideAnImageInsideAZip) {
    MacRoot mac;
    const fs::path work = mac.home() / "fixtures";
    PackageSpec spec;
    spec.title = "Suite";
    spec.components = {bramlet::test::pluginComponent(
        "com.maker.suite.vst3", "/Library/Audio/Plug-Ins/VST3", "Suite.vst3", "2.0.0")};
    bramlet::test::writePackage(work / "Suite.pkg", spec);
    const fs::path bundle = BundleBuilder(work / "Synth.vst3")
                                .value("CFBundleIdentifier", "com.maker.synth")
                                .executable("Synth", "\xcf\xfa\xed\xfe")
                                .build();
    DiskImageBuilder image;
    // The link to /Applications, usual in drag-install images, must not appear among the
    // candidates below.
    image.file("Suite", "Extras/Suite.pkg", bramlet::test::readFile(work / "Suite.pkg"))
        .tree("Suite", "Synth.vst3", bundle)
        .symlink("Suite", "Applications", "/Applications");
    // With the loose originals gone, whatever is found later can come from the ZIP alone. The
    // image must have taken in the package and the bundle by now, since its bytes are requested
    // afterwards.
    fs::remove_all(work);
    ZipWriter zip;
    zip.folder("Installers/");
    zip.file("Installers/Suite.dmg", image.bytes(), 0644, 8);
    zip.file("Read Me.txt", "Drag the plug-in to your folder.", 0644, 8);
    const fs::path vendor = mac.home() / "Downloads/Vendor";
    zip.write(vendor / "Suite.zip");
    bramlet::test::writeFile(vendor / "notes.txt", "x");

    std::vector<std::string> log;
    ScanContext context({}, [&](const std::string& line) { log.push_back(line); });
    // notes.txt lies beside the ZIP in the dropped folder. It becomes neither an input nor an
    // unhandled item.
    const auto inputs = vessik::ArchiveScanner::expandInputs({vendor}, context);
    ASSERT_EQ(inputs, std::vector<fs::path>{vendor / "Suite.zip"});
    EXPECT_TRUE(context.unhandled.empty());

    auto session = std::make_shared<ArchiveSession>();
    // The vectors are compared in order, package first. Each label joins the path inside every
    // layer with arrows, starting at the ZIP's own name.
    const auto found = vessik::ArchiveScanner::expandArchive(inputs[0], *session, context, 0, "");
    const fs::path volume = mac.path("/Volumes/Suite");
    EXPECT_EQ(found, (std::vector<Candidate>{
                         {volume / "Extras/Suite.pkg",
                          "Suite.zip → Installers/Suite.dmg → Extras/Suite.pkg"},
                         {volume / "Synth.vst3", "Suite.zip → Installers/Suite.dmg → Synth.vst3"},
                     }));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(fs::status(volume / "Synth.vst3/Contents/MacOS/Synth").permissions(),
              fs::perms(0555)); // its mode kept, read-only as attached
    // The ZIP needs one temporary folder; the image adds none, as its contents appear under
    // /Volumes. The assertion also guards the index on the next line.
    ASSERT_EQ(session->temporaryDirectories().size(), 1u);
    const fs::path extracted = session->temporaryDirectories()[0];
    EXPECT_EQ(extracted.parent_path(), mac.tmp());
    EXPECT_TRUE(fs::exists(extracted / "Installers/Suite.dmg"));
    // This device name must be the one that the detach call names after the close.
    EXPECT_EQ(session->mountedDevices(), std::vector<std::string>{"/dev/disk4"});
    EXPECT_EQ(mac.callCount("ditto"), 1);
    EXPECT_EQ(mac.callCount("hdiutil"), 1);

    std::vector<std::string> closeLog;
    session->close([&](const std::string& line) { closeLog.push_back(line); });
    EXPECT_TRUE(closeLog.empty());
    EXPECT_FALSE(fs::exists(extracted));
    EXPECT_TRUE(fs::is_empty(mac.tmp()));
    EXPECT_TRUE(fs::is_empty(mac.path("/Volumes")));
    EXPECT_EQ(bramlet::test::readFile(mac.standinState() / "hdiutil.attached.json"), "[]\n");
    // The count is cumulative: one call attached the image, the second detached it.
    EXPECT_EQ(mac.callCount("hdiutil"), 2);
    EXPECT_NE(mac.callLog().find(R"(["hdiutil","detach","/dev/disk4","-quiet"])"),
              std::string::npos);
}

} // namespace
