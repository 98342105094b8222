// The pkgutil and spctl stand-ins judge the signature in the package's table of contents and
// the stapled notarization ticket, as the platform's tools do.
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"
#include "tests/support/PackageSigner.hpp"
#include "tests/support/TestCA.hpp"
#include "tests/support/XarWriter.hpp"

#include <gtest/gtest.h>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using vessik::Subprocess::Output;

// Each test writes a package to the one path in `package` and then runs the tools on it as child
// processes, judging them by exit status and exact output. Every rewrite replaces the package
// before it, so a tool has to run after the write it is meant to judge and before the next one.
class PackageSignatureStandins : public ::testing::Test {
protected:
    MacRoot mac;
    fs::path package = mac.home() / "Synth.pkg";

    // One entry is stored as it is and the other keeps the default encoding, so code that alters
    // entry bytes has to allow for both forms.
    static XarSpec spec(std::string distribution = "<installer-gui-script/>") {
        XarSpec s;
        s.entries.push_back({.path = "Distribution", .content = std::move(distribution)});
        s.entries.push_back(
            {.path = "Synth.pkg/Payload", .content = "payload", .encoding = XarEncoding::stored});
        return s;
    }
    // Signing leaves a callable in the spec's `signature`, so a test can still change entries or
    // replace the callable before `buildXar` uses them.
    static XarSpec signedSpec(const TestIdentity& identity,
                              XarChecksum checksum = XarChecksum::sha1) {
        XarSpec s = spec();
        s.checksum = checksum;
        PackageSigner::sign(s, identity);
        return s;
    }

    Output run(std::string_view tool, std::vector<std::string> args) const {
        return vessik::Subprocess::run(mac.path(tool), args, 30,
                                       vessik::Subprocess::defaultEnvironment());
    }
    Output pkgutil() const { return run("/usr/sbin/pkgutil", {"--check-signature", package}); }
    // The verdict is read from stderr here, while pkgutil's report is on stdout. Status 0 is
    // acceptance, 3 a rejection and 2 an argument form that spctl does not know.
    Output spctl() const {
        return run("/usr/sbin/spctl", {"--assess", "--type", "install", package});
    }
};

TEST_F(PackageSignatureStandins, UnsignedPackageHasNoSignatureAndIsRejected) {
    PackageSigner::write(package, spec(), PackageSigner::notStapled);
    const Output check = pkgutil();
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.stdoutData, "Package \"Synth.pkg\":\n   Status: no signature\n");
    const Output assess = spctl();
    EXPECT_EQ(assess.exitCode, 3);
    EXPECT_EQ(assess.stderrData, package.string() + ": rejected\nsource=no usable signature\n");
}

// A package changed in place after signing keeps a valid signature over its table of contents,
// but its entries no longer match the checksums that table gives for them.
TEST_F(PackageSignatureStandins, PackageChangedAfterSigningIsInvalidAndRejected) {
    writeRewrittenPackage(package);
    const Output check = pkgutil();
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.stdoutData,
              "Package \"Synth.pkg\":\n   Status: package is invalid (checksum did not verify)\n");
    const Output assess = spctl();
    EXPECT_EQ(assess.exitCode, 3);
    EXPECT_EQ(assess.stderrData, package.string() + ": rejected\nsource=no usable signature\n");

    // One flipped bit in any entry, its own checksum then wrong, does the same.
    for (const std::string path : {"Distribution", "Synth.pkg/Payload"}) {
        // Built anew for each path, so only one entry is damaged at a time and a failure can be
        // put down to it.
        XarSpec s = signedSpec(TestCA::installer());
        const XarImage image = PackageSigner::write(package, s, PackageSigner::notarized);
        // The untouched package must be accepted first; without this, the rejections below could
        // come from something other than the flipped bit.
        ASSERT_EQ(run("/usr/sbin/spctl", {"--assess", "--type", "install", package}).exitCode, 0);
        for (std::size_t i = 0; i < s.entries.size(); ++i) {
            if (s.entries[i].path == path) {
                // The archive holds an entry in its encoded form, so a compressed entry is
                // compressed again here to get the bytes that lie in the file.
                const std::string stored = s.entries[i].encoding == XarEncoding::stored
                                               ? s.entries[i].content
                                               : zlibCompress(s.entries[i].content);
                std::string flipped = stored;
                // The length stays the same, so no offset in the package moves. For the stored
                // entry, "payload" becomes "payloae", as 'd' (0x64) turns into 'e' (0x65).
                flipped.back() ^= 1;
                overwriteEntryInPlace(package, image, i, stored, flipped);
            }
        }
        EXPECT_EQ(pkgutil().exitCode, 1) << path;
        EXPECT_EQ(spctl().exitCode, 3) << path;
    }
}

TEST_F(PackageSignatureStandins, DeveloperIDInstallerSignatureIsReportedWithItsChain) {
    PackageSigner::write(package, signedSpec(TestCA::installer()), PackageSigner::notStapled);
    const Output check = pkgutil();
    EXPECT_EQ(check.exitCode, 0);
    const std::string& report = check.stdoutData;
    // `rfind` with position 0 can match only at the start, so this is a prefix test. It stops
    // after "Expires: " because the date depends on the certificate.
    EXPECT_EQ(report.rfind("Package \"Synth.pkg\":\n"
                           "   Status: signed by a developer certificate issued by Apple for "
                           "distribution\n"
                           "   Certificate Chain:\n"
                           "    1. Developer ID Installer: Kettle Audio (KTL4A7B2C9)\n"
                           "       Expires: ",
                           0),
              0u)
        << report;
    // The chain is numbered from the signing certificate up to the root, so the issuing authority
    // is second and the root third.
    EXPECT_NE(report.find("\n    2. Bramlet Test Developer ID Certification Authority\n"),
              std::string::npos);
    EXPECT_NE(report.find("\n    3. Bramlet Test Root CA\n"), std::string::npos);
    EXPECT_EQ(report.find("Notarization:"), std::string::npos);

    const Output assess = spctl();
    // A valid Developer ID signature is enough for pkgutil, but spctl also wants the ticket. The
    // source line tells this case from a package whose signature cannot be used.
    EXPECT_EQ(assess.exitCode, 3);
    EXPECT_EQ(assess.stderrData,
              package.string() + ": rejected\nsource=Unnotarized Developer ID\n");
}

TEST_F(PackageSignatureStandins, NotarizedPackageIsAccepted) {
    // The checksum kind goes into the spec before signing, and a package must pass with either
    // one.
    for (XarChecksum checksum : {XarChecksum::sha1, XarChecksum::sha256}) {
        PackageSigner::write(package, signedSpec(TestCA::installer(), checksum),
                             PackageSigner::notarized);
        const Output check = pkgutil();
        EXPECT_EQ(check.exitCode, 0) << check.stdoutData;
        EXPECT_NE(check.stdoutData.find("\n   Notarization: trusted by the Apple notary service\n"),
                  std::string::npos);
        const Output assess = spctl();
        EXPECT_EQ(assess.exitCode, 0) << assess.stderrData;
        EXPECT_EQ(assess.stderrData, "");
    }
}

TEST_F(PackageSignatureStandins, TamperedPackageFailsBothTools) {
    // A table of contents changed after signing: the signature of the original stays.
    const XarImage original = buildXar(signedSpec(TestCA::installer()));
    // `signatureOffset` counts from the start of the heap, so the heap's own offset in the file is
    // added to it.
    const std::string originalSignature = original.bytes.substr(
        original.heapOffset + original.signatureOffset, TestCA::installer().signatureSize());
    XarSpec changed = signedSpec(TestCA::installer());
    // New content gives the entry another checksum, which changes the table of contents that the
    // old signature was made over.
    changed.entries[0].content = "<installer-gui-script minSpecVersion=\"2\"/>";
    // The callable ignores the bytes it is asked to sign and returns the old signature. It
    // captures `originalSignature` by reference, so that string must outlive the `buildXar` call
    // below.
    changed.signature->sign = [&](std::string_view) { return originalSignature; };
    XarImage image = buildXar(changed);
    image.bytes += PackageSigner::notarizationTrailer(original);
    writeFile(package, image.bytes);
    EXPECT_EQ(pkgutil().stdoutData,
              "Package \"Synth.pkg\":\n   Status: package is invalid (checksum did not verify)\n");
    EXPECT_EQ(pkgutil().exitCode, 1);
    EXPECT_EQ(spctl().exitCode, 3);

    // The stored checksum itself changed.
    XarImage flipped =
        PackageSigner::write(package, signedSpec(TestCA::installer()), PackageSigner::notarized);
    // The table's checksum lies at the start of the heap, so this flips one bit of it and leaves
    // the table itself as it was.
    flipped.bytes[flipped.heapOffset] ^= 1;
    writeFile(package, flipped.bytes);
    EXPECT_EQ(pkgutil().exitCode, 1);
    EXPECT_EQ(spctl().exitCode, 3);

    // A ticket for another package.
    PackageSigner::write(package, signedSpec(TestCA::installer()), PackageSigner::notStapled);
    // `image` is the altered package from the first part, so its ticket does not fit this one. The
    // signature here is intact, which leaves the ticket as the only ground for rejection.
    std::string bytes = readFile(package) + PackageSigner::notarizationTrailer(image);
    writeFile(package, bytes);
    EXPECT_EQ(spctl().exitCode, 3);
}

TEST_F(PackageSignatureStandins, UntrustedOrNonInstallerCertificates) {
    // The package carries a ticket as well, which shows that notarization does not make up for a
    // certificate chain that is not trusted.
    PackageSigner::write(package, signedSpec(TestCA::rogueInstaller()), PackageSigner::notarized);
    const Output rogue = pkgutil();
    EXPECT_EQ(rogue.exitCode, 1);
    EXPECT_NE(rogue.stdoutData.find("   Status: signed by untrusted certificate\n"),
              std::string::npos);
    EXPECT_EQ(spctl().exitCode, 3);

    // Trusted, notarized, but an application certificate: pkgutil is content, spctl is not.
    PackageSigner::write(package, signedSpec(TestCA::application()), PackageSigner::notarized);
    EXPECT_EQ(pkgutil().exitCode, 0);
    EXPECT_EQ(spctl().stderrData, package.string() + ": rejected\nsource=no usable signature\n");

    XarImage forged = buildXar(signedSpec(TestCA::installer()));
    // The second argument makes the installer identity sign the ticket. The package itself is
    // properly signed, so only the ticket's signer can cause the rejection.
    forged.bytes += PackageSigner::notarizationTrailer(forged, TestCA::installer());
    writeFile(package, forged.bytes);
    EXPECT_EQ(spctl().exitCode, 3) << "a ticket must come from the notary";
}

TEST_F(PackageSignatureStandins, NotAPackage) {
    // The text starts like a ZIP archive. The space after `\x04` matters too, since a hex escape
    // takes in every hex digit that follows it.
    writeFile(package, "PK\x03\x04 not a xar");
    EXPECT_EQ(pkgutil().exitCode, 1);
    EXPECT_EQ(spctl().exitCode, 3);
    // A path with no file gets the same status as a file that is no package.
    EXPECT_EQ(run("/usr/sbin/pkgutil", {"--check-signature", mac.home() / "none.pkg"}).exitCode, 1);
}

TEST_F(PackageSignatureStandins, AcceptOnlyTheKnownArgumentForms) {
    // This package would pass both tools, so each failure below comes from the arguments alone.
    PackageSigner::write(package, signedSpec(TestCA::installer()), PackageSigner::notarized);
    const std::string p = package.string();
    // The forms are a missing path, one path too many, another option and no option at all.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--check-signature"}, {"--check-signature", p, p}, {"--payload-files", p}, {p}}) {
        EXPECT_EQ(run("/usr/sbin/pkgutil", args).exitCode, 1) << ::testing::PrintToString(args);
    }
    // Status 2 and not 3 shows that spctl refused the form without judging the package. The order
    // counts too: the third form has the right words with `--assess` in the wrong place.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--assess", p},
                                               {"--assess", "--type", "execute", p},
                                               {"--type", "install", "--assess", p},
                                               {"--assess", "--type", "install", p, p}}) {
        EXPECT_EQ(run("/usr/sbin/spctl", args).exitCode, 2) << ::testing::PrintToString(args);
    }
}

} // namespace
} // namespace bramlet::test
