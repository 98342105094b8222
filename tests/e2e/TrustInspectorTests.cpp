// Trust decisions against the simulated Mac's signing tools: bundles sealed by the test CA,
// packages signed and notarized by it, and tool answers forced through fault settings where a
// real tool's report takes a shape our fixtures cannot produce.
#include "Vessik/inspection/TrustInspector.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/BundleSealer.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageSigner.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/TestCA.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using namespace vessik;

const std::string kettleSigner = "Developer ID Application: Kettle Audio (KTL4A7B2C9)";

class TrustInspection : public ::testing::Test {
protected:
    // This member must stay ahead of bundle, whose initializer calls mac.home(); members are
    // initialized in the order they are declared.
    MacRoot mac;
    fs::path bundle = mac.home() / "Synth.vst3";

    void SetUp() override {
        BundleBuilder(bundle)
            .value("CFBundleIdentifier", "com.kettle.synth")
            .executable("Synth", "\xcf\xfa\xed\xfe")
            .build();
    }

    // Forces the Nth codesign run to answer with this exit status and report.
    void codesignAnswers(int call, int exitCode, const std::string& report) {
        // dump() escapes the quotes, tabs and line breaks in a report, which would otherwise break
        // the JSON. The report goes to stderr even with exit status 0, because that is where the
        // identity report is read from.
        mac.setFaults(
            "codesign",
            nlohmann::json{{"failCall", call}, {"exitCode", exitCode}, {"stderr", report}}.dump());
    }
};

TEST_F(TrustInspection, UnsignedBundle) {
    EXPECT_EQ(TrustInspector::signatureStatus(bundle),
              (TrustInspector::SignatureCheck{SignatureStatus::unsignedOrInvalid, std::nullopt}));
    EXPECT_EQ(mac.callCount("codesign"), 1) << "nothing more is asked of an unsigned bundle";

    // The problem text joins the verdict and advice with the tool's name, its exit status and its
    // own message.
    EXPECT_EQ(problemOf([&] { TrustInspector::assessBundle(bundle); }),
              "Unsigned, or changed since it was signed. Drag it manually if you trust it. "
              "codesign failed (1) \u2014 " +
                  bundle.string() + ": code object is not signed at all");
    // With false the bundle is verified first and the failure ends there. With true that step is
    // skipped, so the same bundle fails later, for want of a Team ID.
    EXPECT_EQ(
        TrustInspector::bundleIdentity(bundle, false),
        (BundleIdentity{"com.kettle.synth", std::nullopt, "signature is missing or invalid"}));
    EXPECT_EQ(TrustInspector::bundleIdentity(bundle, true),
              (BundleIdentity{"com.kettle.synth", std::nullopt, "signature has no Team ID"}));
}

TEST_F(TrustInspection, AdHocSignature) {
    // A null identity makes an ad hoc signature: it verifies, but names neither a signer nor a
    // team.
    BundleSealer::sign(bundle, nullptr);
    EXPECT_EQ(TrustInspector::signatureStatus(bundle),
              (TrustInspector::SignatureCheck{SignatureStatus::signedOnly, std::nullopt}));
    // rfind with position 0 finds the text only at the very start, so this compares the beginning
    // and leaves the rest of codesign's message open.
    EXPECT_EQ(problemOf([&] { TrustInspector::assessBundle(bundle); })
                  .rfind("Signed but not notarized by Apple. Drag it manually if you trust it. "
                         "codesign failed (3) \u2014 ",
                         0),
              0u);
    EXPECT_EQ(TrustInspector::bundleIdentity(bundle, false).problem, "signature has no Team ID");
}

TEST_F(TrustInspection, DeveloperIDNotNotarized) {
    BundleSealer::sign(bundle, &TestCA::application());
    EXPECT_EQ(TrustInspector::signatureStatus(bundle),
              (TrustInspector::SignatureCheck{SignatureStatus::signedOnly, kettleSigner}));
    EXPECT_EQ(problemOf([&] { TrustInspector::assessBundle(bundle); }),
              "Signed but not notarized by Apple. Drag it manually if you trust it. "
              "codesign failed (3) \u2014 test-requirement: code failed to satisfy specified "
              "code requirement(s)");
    // A Team ID does not depend on notarization: the signature and the requirement check are
    // enough.
    EXPECT_EQ(TrustInspector::bundleIdentity(bundle, false),
              (BundleIdentity{"com.kettle.synth", "KTL4A7B2C9", ""}));
}

TEST_F(TrustInspection, NotarizedBundle) {
    BundleSealer::sign(bundle, &TestCA::application());
    // The ticket belongs to a finished signature, so stapling comes after signing.
    BundleSealer::staple(bundle);
    EXPECT_EQ(TrustInspector::signatureStatus(bundle),
              (TrustInspector::SignatureCheck{SignatureStatus::signedNotarized, kettleSigner}));
    EXPECT_EQ(TrustInspector::assessBundle(bundle), kettleSigner);
    EXPECT_EQ(TrustInspector::bundleIdentity(bundle, true),
              (BundleIdentity{"com.kettle.synth", "KTL4A7B2C9", ""}));
    // signatureStatus and assessBundle take three runs each; bundleIdentity takes two here, the
    // report and the requirement check, because it skips the verification.
    EXPECT_EQ(mac.callCount("codesign"), 3 + 3 + 2);
}

TEST_F(TrustInspection, TamperedAfterSealing) {
    BundleSealer::sign(bundle, &TestCA::application());
    BundleSealer::staple(bundle);
    // Changing the executable after sealing breaks the seal but leaves the signature readable, so
    // codesign can still report the Team ID of a bundle that no longer verifies.
    writeFile(bundle / "Contents/MacOS/Synth", "patched");
    EXPECT_EQ(TrustInspector::signatureStatus(bundle).status, SignatureStatus::unsignedOrInvalid);
    EXPECT_EQ(problemOf([&] { TrustInspector::assessBundle(bundle); }),
              "Unsigned, or changed since it was signed. Drag it manually if you trust it. "
              "codesign failed (1) \u2014 " +
                  bundle.string() + ": a sealed resource is missing or invalid\nfile modified: " +
                  (bundle / "Contents/MacOS/Synth").string());
    EXPECT_EQ(TrustInspector::bundleIdentity(bundle, false).problem,
              "signature is missing or invalid");
    // Skipping the deep verification still cannot yield a Team ID: its requirement check fails.
    EXPECT_EQ(TrustInspector::bundleIdentity(bundle, true),
              (BundleIdentity{"com.kettle.synth", std::nullopt,
                              "Team ID KTL4A7B2C9 could not be verified"}));
}

// The bundle really is signed by team KTL4A7B2C9 and only the report is forced. bundleIdentity
// takes a Team ID from the report, then has codesign test it against the signature, so a report
// alone can never establish a team.
TEST_F(TrustInspection, TeamIDOnlyAfterItsRequirementPassed) {
    BundleSealer::sign(bundle, &TestCA::application());
    const struct {
        const char* name;
        std::string report;
        BundleIdentity identity;
        // 2 when the reported value was well formed and went on to the requirement check, 1 when
        // it was turned down while reading the report.
        int codesignRuns;
    } cases[] = {
        {"report names another team",
         "TeamIdentifier=MRW9Q3Z1X5\n",
         {"com.kettle.synth", std::nullopt, "Team ID MRW9Q3Z1X5 could not be verified"},
         2},
        {"spaces around the line",
         "\t  TeamIdentifier=KTL4A7B2C9  \n",
         {"com.kettle.synth", "KTL4A7B2C9", ""},
         2},
        {"lower case, then not set",
         "TeamIdentifier=ktl4a7b2c9\nTeamIdentifier=not set\n",
         {"com.kettle.synth", std::nullopt, "signature has no Team ID"},
         1},
        // A quote would end the requirement's string and let the rest be read as requirement
        // language; such a value never reaches the tool.
        {"quote in the value",
         "TeamIdentifier=KTL4A7B2C9\" or anchor trusted \"\n",
         {"com.kettle.synth", std::nullopt, "signature has no Team ID"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting has to start again for each case, or the forced answer for call 1 would miss
        // this run and the totals would add up across cases.
        mac.clearCallLog();
        // Call 1 is the identity report, since passing true skips the verification. Call 2 is not
        // forced, so MRW9Q3Z1X5 is tested against the real signature and fails.
        codesignAnswers(1, 0, c.report);
        EXPECT_EQ(TrustInspector::bundleIdentity(bundle, true), c.identity);
        EXPECT_EQ(mac.callCount("codesign"), c.codesignRuns);
    }
}

// The first Developer ID Application line names the signer. An indented line does not count here,
// although spaces around a TeamIdentifier line are accepted, and another kind of certificate does
// not count either. The bundle still passes, with a general summary in place of the name.
TEST_F(TrustInspection, SignerLineChoice) {
    BundleSealer::sign(bundle, &TestCA::application());
    BundleSealer::staple(bundle);
    const std::pair<std::string, std::string> cases[] = {
        {"Authority=Developer ID Application: First (F1)\n"
         "Authority=Developer ID Application: Second (S2)\n",
         "Developer ID Application: First (F1)"},
        {"  Authority=" + kettleSigner + "\n", "Signed and notarized"},
        {"Authority=Apple Development: Kettle Audio (KTL4A7B2C9)\n", "Signed and notarized"},
    };
    for (const auto& [report, summary] : cases) {
        SCOPED_TRACE(report);
        mac.clearCallLog();
        codesignAnswers(3, 0, report); // the identity report is the third run
        EXPECT_EQ(TrustInspector::assessBundle(bundle), summary);
    }
    mac.clearCallLog();
    // signatureStatus reads the report in its second run, not its third. The indented line leaves
    // the signer empty here, where assessBundle falls back to a general text.
    codesignAnswers(2, 0, "  Authority=" + kettleSigner + "\n");
    EXPECT_EQ(TrustInspector::signatureStatus(bundle),
              (TrustInspector::SignatureCheck{SignatureStatus::signedNotarized, std::nullopt}));
}

TEST_F(TrustInspection, NotarizationCheckTimingOutLeavesSigned) {
    BundleSealer::sign(bundle, &TestCA::application());
    BundleSealer::staple(bundle);
    // No call number is given, so every codesign run takes at least 1.5 seconds. A limit of 20
    // seconds lets a run finish and one of 0.5 cuts it off, so each check below loses exactly one
    // step.
    mac.setFaults("codesign", R"({"delayMs": 1500})");
    const auto check = TrustInspector::signatureStatus(
        bundle, {.verification = 20, .identityReport = 20, .notarization = 0.5});
    EXPECT_EQ(check, (TrustInspector::SignatureCheck{SignatureStatus::signedOnly, kettleSigner}));

    // Losing the report costs only the signer's name; the notarization check still runs and
    // decides the status.
    const auto noReport = TrustInspector::signatureStatus(
        bundle, {.verification = 20, .identityReport = 0.5, .notarization = 20});
    EXPECT_EQ(noReport,
              (TrustInspector::SignatureCheck{SignatureStatus::signedNotarized, std::nullopt}));

    // Without a completed verification nothing else counts, even for a bundle that is signed and
    // notarized.
    const auto noVerification = TrustInspector::signatureStatus(
        bundle, {.verification = 0.5, .identityReport = 20, .notarization = 20});
    EXPECT_EQ(noVerification.status, SignatureStatus::unsignedOrInvalid);
}

TEST_F(TrustInspection, IdentityReportThatCannotRun) {
    BundleSealer::sign(bundle, &TestCA::application());
    BundleSealer::staple(bundle);
    // With the tool gone from the simulated Mac, codesign cannot start at all. A bundle that would
    // pass is then treated like an unsigned one: no answer never counts as a good answer.
    fs::remove(mac.path("/usr/bin/codesign"));
    EXPECT_EQ(TrustInspector::bundleIdentity(bundle, true).problem, "signature could not be read");
    EXPECT_EQ(TrustInspector::signatureStatus(bundle).status, SignatureStatus::unsignedOrInvalid);
    // Only the beginning is compared, because the reason why the start failed follows it.
    EXPECT_EQ(problemOf([&] { TrustInspector::assessBundle(bundle); })
                  .rfind("Unsigned, or changed since it was signed. Drag it manually if you trust "
                         "it. Could not start codesign: ",
                         0),
              0u);
}

class PackageTrust : public TrustInspection {
protected:
    fs::path package = mac.home() / "Synth.pkg";

    // A null identity leaves the package unsigned. Signing changes the spec, so it has to come
    // before the package is written from it.
    void writePackage(const TestIdentity* identity, PackageSigner::Stapling stapling) {
        XarSpec spec;
        spec.entries.push_back({.path = "Distribution", .content = "<installer-gui-script/>"});
        if (identity) {
            PackageSigner::sign(spec, *identity);
        }
        PackageSigner::write(package, spec, stapling);
    }
};

TEST_F(PackageTrust, NotarizedPackageNamesItsInstallerCertificate) {
    writePackage(&TestCA::installer(), PackageSigner::notarized);
    // The summary is the certificate's line from pkgutil's chain, with its leading "1. " kept.
    EXPECT_EQ(TrustInspector::assessPackage(package),
              "1. Developer ID Installer: Kettle Audio (KTL4A7B2C9)");
}

TEST_F(PackageTrust, UnsignedPackageNeverReachesTheAssessment) {
    writePackage(nullptr, PackageSigner::notarized);
    EXPECT_EQ(problemOf([&] { TrustInspector::assessPackage(package); }),
              "pkgutil failed (1) \u2014 Package \"Synth.pkg\":\n   Status: no signature");
    // pkgutil is asked first, and its failure ends the assessment before spctl is started.
    EXPECT_EQ(mac.callCount("spctl"), 0);
}

// The two packages fail at different steps. The first has a certificate that pkgutil accepts, so
// it is spctl that refuses it for the missing notarization; the second is refused by pkgutil for
// its untrusted certificate, although it is notarized.
TEST_F(PackageTrust, NotNotarizedOrUntrustedFailsTheAssessment) {
    writePackage(&TestCA::installer(), PackageSigner::notStapled);
    EXPECT_EQ(problemOf([&] { TrustInspector::assessPackage(package); }),
              "spctl failed (3) \u2014 " + package.string() +
                  ": rejected\nsource=Unnotarized Developer ID");
    writePackage(&TestCA::rogueInstaller(), PackageSigner::notarized);
    EXPECT_EQ(problemOf([&] { TrustInspector::assessPackage(package); })
                  .rfind("pkgutil failed (1) \u2014 Package \"Synth.pkg\":\n"
                         "   Status: signed by untrusted certificate",
                         0),
              0u);
}

TEST_F(PackageTrust, OtherCertificateThatPassesTheAssessment) {
    writePackage(&TestCA::installer(), PackageSigner::notarized);
    // Only pkgutil's answer is forced; spctl judges the package itself, which is properly signed
    // and notarized. The chain then names a Mac Developer certificate instead of a Developer ID
    // Installer one, so there is no certificate line to return and the general summary takes its
    // place.
    mac.setFaults("pkgutil",
                  R"({"exitCode": 0, "stdout": "Package \"Synth.pkg\":\n   Status: signed by a )"
                  R"(certificate trusted by macOS\n   Certificate Chain:\n    1. Mac Developer: )"
                  R"(Kettle Audio (KTL4A7B2C9)\n"})");
    EXPECT_EQ(TrustInspector::assessPackage(package), "Passed macOS installer assessment");
    // One spctl run shows that the general summary rests on a real assessment and not on pkgutil's
    // exit status alone.
    EXPECT_EQ(mac.callCount("spctl"), 1);
}

} // namespace
} // namespace bramlet::test
