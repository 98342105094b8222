// Payloads from the package builder, read back by the system's own cpio and gzip: what the
// installer stand-in installs must be what a real tool finds in the archive.
#include "Vessik/base/Subprocess.hpp"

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
    // Both archive formats go through the same steps: compress, unpack with gzip, list with cpio,
    // extract with cpio and compare the files. Each format has its own folder, so no result of the
    // first pass can satisfy the second.
    for (const CpioFormat format : {CpioFormat::odc, CpioFormat::newc}) {
        SCOPED_TRACE(format == CpioFormat::odc ? "odc" : "newc");
        ComponentSpec component =
            pluginComponent("com.maker.synth", "/Library/Audio/Plug-Ins/VST3", "Synth.vst3", "3.1");
        component.payloadFormat = format;
        // Odd lengths exercise the newc padding; the set-uid bit must survive in the archive.
        component.payload.push_back(
            {.name = "./Synth.vst3/Contents/Resources", .type = CpioType::directory, .mode = 0755});
        // newc pads file data to a multiple of four, so these 5 bytes are followed by 3 bytes of
        // padding; odc does not pad. A wrong count would shift the header of the next entry.
        component.payload.push_back(
            {.name = "./Synth.vst3/Contents/Resources/a", .content = "12345", .mode = 04755});
        // A symlink entry carries its target as its content, so extraction must give a link that
        // reads "Resources".
        component.payload.push_back({.name = "./Synth.vst3/Contents/Current",
                                     .content = "Resources",
                                     .type = CpioType::symlink,
                                     .mode = 0755});

        const fs::path dir = mac.tmp() / (format == CpioFormat::odc ? "odc" : "newc");
        // Creates the format's folder along with "out", so it has to come before the first file is
        // written there.
        fs::create_directories(dir / "out");
        writeFile(dir / "payload.gz", payloadBytes(component));
        const auto gunzip =
            Subprocess::run("/bin/gzip", {"-dc", (dir / "payload.gz").string()}, 30, std::nullopt);
        ASSERT_EQ(gunzip.exitCode, 0) << gunzip.stderrData;
        // The payload must be the plain archive inside gzip and nothing more, byte for byte.
        EXPECT_EQ(gunzip.stdoutData, writeCpio(component.payload, format));
        writeFile(dir / "payload.cpio", gunzip.stdoutData);

        const auto list = Subprocess::run("/usr/bin/cpio",
                                          {"-it", "--quiet", "-F", (dir / "payload.cpio").string()},
                                          30, std::nullopt);
        ASSERT_EQ(list.exitCode, 0) << list.stderrData;
        // cpio lists the names as stored, with their leading "./", in archive order and without
        // the trailer entry.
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
        // The struct keyword is needed because a function of the same name hides the type.
        struct stat st {};
        ASSERT_EQ(::stat((bundle / "Contents/Resources/a").c_str(), &st), 0);
        // Masks out the file type. A tool that lost the set-uid bit would give 0755.
        EXPECT_EQ(st.st_mode & 07777, 04755u);
    }
}

TEST(PackageBuilder, InstallKBytesFollowsThePayloadUnlessGiven) {
    // The contents are 1024 + 1 bytes. The second kilobyte is only started but counts in full, so
    // the size is "2"; the directory adds nothing to it.
    ComponentSpec component;
    component.payload = {{.name = "./a", .content = std::string(1024, 'x')},
                         {.name = "./b", .content = "y"},
                         {.name = "./d", .type = CpioType::directory}};
    EXPECT_EQ(installKBytesText(component), "2");
    // A given text is used as it stands, even if it is no valid size, which lets other tests build
    // packages with odd counts. The number of files still follows the payload: 2, without the
    // directory.
    component.installKBytes = "-5";
    EXPECT_EQ(installKBytesText(component), "-5");
    EXPECT_NE(packageInfoXml(component).find("<payload installKBytes=\"-5\" numberOfFiles=\"2\"/>"),
              std::string::npos);
}

TEST(PackageBuilder, PackagesAreSignedAndNotarizedUnlessToldOtherwise) {
    MacRoot mac;
    PackageSpec spec;
    spec.components = {
        pluginComponent("com.maker.fx", "/Library/Audio/Plug-Ins/VST3", "Fx.vst3", "1.0")};
    spec.choices = {{.id = "fx", .title = "VST3", .pkgRefs = {"com.maker.fx"}}};
    // A null signer means an unsigned package. The two numbers are the exit statuses expected from
    // pkgutil and spctl, in that order.
    struct Case {
        std::string name;
        const TestIdentity* signer;
        bool notarized;
        int signatureExit;
        int assessmentExit;
    };
    // A signature alone satisfies pkgutil but not spctl: without notarization the assessment ends
    // with 3. Without a signature both refuse, with 1 and 3.
    for (const Case& c : std::vector<Case>{{"vendor package", &TestCA::installer(), true, 0, 0},
                                           {"not notarized", &TestCA::installer(), false, 0, 3},
                                           {"unsigned", nullptr, false, 1, 3}}) {
        SCOPED_TRACE(c.name);
        // The spec is shared by all passes, so signer and notarized are both set anew each time.
        spec.signer = c.signer;
        spec.notarized = c.notarized;
        const fs::path pkg = mac.tmp() / (c.name + ".pkg");
        writePackage(pkg, spec);
        // Appends the package as the last argument and runs the tool that lies in the Mac root,
        // not one of the host. The arguments are taken by value, so the addition stays local to
        // the call.
        const auto run = [&](const char* tool, std::vector<std::string> args) {
            args.push_back(pkg.string());
            return Subprocess::run(mac.path(tool), args, 30, Subprocess::defaultEnvironment());
        };
        const auto signature = run("/usr/sbin/pkgutil", {"--check-signature"});
        EXPECT_EQ(signature.exitCode, c.signatureExit) << signature.stdoutData;
        const auto assessment = run("/usr/sbin/spctl", {"--assess", "--type", "install"});
        EXPECT_EQ(assessment.exitCode, c.assessmentExit) << assessment.stderrData;
        // Signed or not, the installer reads the same package.
        const auto shown =
            Subprocess::run(mac.path("/usr/sbin/installer"),
                            {"-pkg", pkg.string(), "-target", "/", "-showChoiceChangesXML"}, 30,
                            Subprocess::defaultEnvironment());
        EXPECT_EQ(shown.exitCode, 0) << shown.stderrData;
    }
}

} // namespace
