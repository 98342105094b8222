// Payloads from the package builder, read back by the system's own cpio and gzip: what the
// installer stand-in installs must be what a real tool finds in the archive.
#include "Vessik/Subprocess.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace Subprocess = vessik::Subprocess;
using namespace bramlet::test;

TEST(PackageBuilder, PayloadsAreArchivesTheSystemCpioReads) {
    MacRoot mac;
    for (const CpioFormat format : {CpioFormat::odc, CpioFormat::newc}) {
        SCOPED_TRACE(format == CpioFormat::odc ? "odc" : "newc");
        ComponentSpec component =
            pluginComponent("com.maker.synth", "/Library/Audio/Plug-Ins/VST3", "Synth.vst3", "3.1");
        component.payloadFormat = format;
        // Odd lengths exercise the newc padding; the set-uid bit must survive in the archive.
        component.payload.push_back(
            {.name = "./Synth.vst3/Contents/Resources", .type = CpioType::directory, .mode = 0755});
        component.payload.push_back(
            {.name = "./Synth.vst3/Contents/Resources/a", .content = "12345", .mode = 04755});
        component.payload.push_back({.name = "./Synth.vst3/Contents/Current",
                                     .content = "Resources",
                                     .type = CpioType::symlink,
                                     .mode = 0755});

        const fs::path dir = mac.tmp() / (format == CpioFormat::odc ? "odc" : "newc");
        fs::create_directories(dir / "out");
        writeFile(dir / "payload.gz", payloadBytes(component));
        const auto gunzip =
            Subprocess::run("/bin/gzip", {"-dc", (dir / "payload.gz").string()}, 30, std::nullopt);
        ASSERT_EQ(gunzip.exitCode, 0) << gunzip.stderrData;
        EXPECT_EQ(gunzip.stdoutData, writeCpio(component.payload, format));
        writeFile(dir / "payload.cpio", gunzip.stdoutData);

        const auto list = Subprocess::run("/usr/bin/cpio",
                                          {"-it", "--quiet", "-F", (dir / "payload.cpio").string()},
                                          30, std::nullopt);
        ASSERT_EQ(list.exitCode, 0) << list.stderrData;
        std::string expected;
        for (const auto& entry : component.payload) {
            expected += entry.name + "\n";
        }
        EXPECT_EQ(list.stdoutData, expected);

        const auto extract = Subprocess::run(
            "/usr/bin/cpio",
            {"-id", "--quiet", "-F", (dir / "payload.cpio").string(), "-D", (dir / "out").string()},
            30, std::nullopt);
        ASSERT_EQ(extract.exitCode, 0) << extract.stderrData;
        const fs::path bundle = dir / "out/Synth.vst3";
        EXPECT_EQ(readFile(bundle / "Contents/Info.plist"),
                  infoPlistXml("com.maker.synth.bundle", "Synth", "3.1"));
        EXPECT_EQ(readFile(bundle / "Contents/Resources/a"), "12345");
        EXPECT_EQ(fs::read_symlink(bundle / "Contents/Current"), "Resources");
        struct stat st {};
        ASSERT_EQ(::stat((bundle / "Contents/Resources/a").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 04755u);
    }
}

TEST(PackageBuilder, InstallKBytesFollowsThePayloadUnlessGiven) {
    ComponentSpec component;
    component.payload = {{.name = "./a", .content = std::string(1024, 'x')},
                         {.name = "./b", .content = "y"},
                         {.name = "./d", .type = CpioType::directory}};
    EXPECT_EQ(installKBytesText(component), "2");
    component.installKBytes = "-5";
    EXPECT_EQ(installKBytesText(component), "-5");
    EXPECT_NE(packageInfoXml(component).find("<payload installKBytes=\"-5\" numberOfFiles=\"2\"/>"),
              std::string::npos);
}

} // namespace
