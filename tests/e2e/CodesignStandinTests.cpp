// The codesign stand-in judges the seal inside the bundle: what the sealer signed verifies,
// every later change breaks it, and requirements and notarization come from the certificates
// and the stapled ticket.
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/BundleSealer.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/TestCA.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace bramlet::test {
namespace {
namespace fs = std::filesystem;
using vessik::Subprocess::Output;

// The whole string is a single argument, with the quotes around the team as part of the
// requirement language. No shell is involved that would strip them.
const std::string teamRequirement =
    "-R=anchor apple generic and certificate leaf[subject.OU] = \"KTL4A7B2C9\"";

class CodesignStandin : public ::testing::Test {
protected:
    // Must stay above bundle, whose initializer calls mac.home(); members are initialized in the
    // order of their declaration.
    MacRoot mac;
    fs::path bundle = mac.home() / "Synth.vst3";

    // Also called directly by the test of later changes, so it has to work more than once. It
    // needs the bundle to be absent at that point, because create_symlink throws when Alias
    // already exists.
    void SetUp() override {
        writeFile(bundle / "Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>com.kettle.synth</string>"
                  "<key>CFBundleExecutable</key><string>Synth</string></dict></plist>\n");
        // The space after \xfe ends the escape. Without it, the c of "code" would be read as
        // another hexadecimal digit.
        writeFile(bundle / "Contents/MacOS/Synth", "\xcf\xfa\xed\xfe code");
        writeFile(bundle / "Contents/Resources/.hidden", "hidden");
        // The target is relative to the folder that holds the link, so it resolves to
        // Contents/MacOS/Synth and stays inside the bundle.
        fs::create_symlink("MacOS/Synth", bundle / "Contents/Alias");
    }

    Output codesign(std::vector<std::string> args) const {
        return vessik::Subprocess::run(mac.path("/usr/bin/codesign"), args, 30,
                                       vessik::Subprocess::defaultEnvironment());
    }
    Output verify() const { return codesign({"--verify", "--deep", bundle.string()}); }
    Output notarization() const {
        return codesign({"--verify", "-R=notarized", "--check-notarization", bundle.string()});
    }
    // The requirement has to bring its own "-R=" prefix, as it is passed on unchanged.
    Output team(const std::string& requirement) const {
        return codesign({"--verify", requirement, bundle.string()});
    }
};

TEST_F(CodesignStandin, UnsignedBundleIsNotSignedAtAll) {
    for (const auto& out : {verify(), codesign({"-dvv", bundle.string()})}) {
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_EQ(out.stderrData, bundle.string() + ": code object is not signed at all\n");
    }
    EXPECT_EQ(codesign({"--verify", "--deep", (mac.home() / "None.vst3").string()}).exitCode, 1);
}

TEST_F(CodesignStandin, DeveloperIDSignatureVerifiesAndDisplaysItsChain) {
    BundleSealer::sign(bundle, &TestCA::application());
    const Output verified = verify();
    EXPECT_EQ(verified.exitCode, 0) << verified.stderrData;
    EXPECT_EQ(verified.stderrData, "");

    const Output shown = codesign({"-dvv", bundle.string()});
    EXPECT_EQ(shown.exitCode, 0);
    const std::string& report = shown.stderrData;
    // The leading newlines tie a match to the start of a line. The three Authority lines form one
    // string, so they must follow each other directly, from the leaf certificate up to the root.
    for (const char* line : {"Executable=", "Identifier=com.kettle.synth\n",
                             "\nAuthority=Developer ID Application: Kettle Audio (KTL4A7B2C9)\n"
                             "Authority=Bramlet Test Developer ID Certification Authority\n"
                             "Authority=Bramlet Test Root CA\n",
                             "\nTeamIdentifier=KTL4A7B2C9\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // report begins with the full path of the executable.
    EXPECT_EQ(report.rfind("Executable=" + (bundle / "Contents/MacOS/Synth").string() + "\n", 0),
              0u);

    EXPECT_EQ(team(teamRequirement).exitCode, 0);
    const Output otherTeam =
        team("-R=anchor apple generic and certificate leaf[subject.OU] = \"MRW9Q3Z1X5\"");
    EXPECT_EQ(otherTeam.exitCode, 3);
    EXPECT_EQ(otherTeam.stderrData,
              "test-requirement: code failed to satisfy specified code requirement(s)\n");
    // Signed but not yet stapled: the signature holds, so the failure is the unmet requirement, 3,
    // and not 1.
    EXPECT_EQ(notarization().exitCode, 3);
}

TEST_F(CodesignStandin, StapledTicketMakesItNotarizedUntilTheSignatureChanges) {
    BundleSealer::sign(bundle, &TestCA::application());
    BundleSealer::staple(bundle);
    EXPECT_EQ(verify().exitCode, 0) << "the ticket is not part of the seal";
    EXPECT_EQ(notarization().exitCode, 0);

    // Replaces the good ticket by one made with the application key. The signature is untouched,
    // so the answer goes from 0 to 3 because of the ticket alone.
    BundleSealer::staple(bundle, TestCA::application()); // not the notary's key
    EXPECT_EQ(notarization().exitCode, 3);

    BundleSealer::staple(bundle);
    // This is the stapled ticket directly under Contents, not the seal of the same name in
    // _CodeSignature.
    const std::string ticket = readFile(bundle / "Contents/CodeResources");
    // Another identifier makes this a different signature. The saved ticket is written back
    // afterwards, so it is genuine and in place but belongs to the signature before.
    BundleSealer::sign(bundle, &TestCA::application(), "com.kettle.other");
    writeFile(bundle / "Contents/CodeResources", ticket);
    EXPECT_EQ(notarization().exitCode, 3) << "a ticket of an earlier signature";
}

TEST_F(CodesignStandin, AdHocSignatureVerifiesButMeetsNoRequirement) {
    // A null signer gives an ad hoc signature: the seal is complete and verifies, but there is no
    // certificate from which a team or an authority could be read.
    BundleSealer::sign(bundle, nullptr);
    EXPECT_EQ(verify().exitCode, 0);
    const std::string report = codesign({"-dvv", bundle.string()}).stderrData;
    EXPECT_NE(report.find("\nSignature=adhoc\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nTeamIdentifier=not set\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Authority="), std::string::npos);
    EXPECT_EQ(team(teamRequirement).exitCode, 3);
    EXPECT_EQ(notarization().exitCode, 3);
}

TEST_F(CodesignStandin, AnyChangeAfterSealingBreaksVerification) {
    // Each message is the start of the expected text after the bundle's path and a colon. The rows
    // about single files stop just before the file name.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string message;
    } cases[] = {
        {"modified file",
         [](const fs::path& b) { writeFile(b / "Contents/MacOS/Synth", "patched"); },
         "a sealed resource is missing or invalid\nfile modified: "},
        {"added file", [](const fs::path& b) { writeFile(b / "Contents/Extra", ""); },
         "a sealed resource is missing or invalid\nfile added: "},
        {"removed hidden file",
         [](const fs::path& b) { fs::remove(b / "Contents/Resources/.hidden"); },
         "a sealed resource is missing or invalid\nfile missing: "},
        {"link retargeted",
         [](const fs::path& b) {
             // The old link must go first, as create_symlink does not replace an existing entry.
             // Only the target differs afterwards, and that counts as a modified file.
             fs::remove(b / "Contents/Alias");
             fs::create_symlink("Info.plist", b / "Contents/Alias");
         },
         "a sealed resource is missing or invalid\nfile modified: "},
        {"seal edited",
         [](const fs::path& b) {
             // A single added newline is enough. The seal file itself is at fault here, so the
             // expected message names no file.
             const fs::path seal = b / "Contents/_CodeSignature/CodeResources";
             writeFile(seal, readFile(seal) + "\n");
         },
         "a sealed resource is missing or invalid\n"},
        {"identifier edited",
         [](const fs::path& b) {
             const fs::path record = b / "Contents/_CodeSignature/CodeSignature";
             std::string text = readFile(record);
             // Both identifiers are 16 characters long, so the record keeps its size and only one
             // letter changes. If the identifier were not found, replace would throw and fail the
             // test.
             text.replace(text.find("com.kettle.synth"), 16, "com.kettle.synty");
             writeFile(record, text);
         },
         "invalid signature (code or signature have been modified)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a bundle without the damage of the one before: remove it, build it
        // again, sign it, and confirm that it verifies before the change is made.
        fs::remove_all(bundle);
        SetUp();
        BundleSealer::sign(bundle, &TestCA::application());
        ASSERT_EQ(verify().exitCode, 0);
        c.change(bundle);
        const Output out = verify();
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_EQ(out.stderrData.rfind(bundle.string() + ": " + c.message, 0), 0u)
            << out.stderrData;
        // A broken seal gives 1 even when a requirement is asked for, although the certificate
        // still names the right team; 3 is kept for intact signatures.
        EXPECT_EQ(team(teamRequirement).exitCode, 1);
    }
}

TEST_F(CodesignStandin, DeepVerificationReachesNestedCode) {
    const fs::path nested = bundle / "Contents/Frameworks/Engine.framework";
    writeFile(nested / "Contents/Engine", "engine");
    // The inner code is signed before the outer bundle, so that the outer seal is made over the
    // finished framework. Signing it later would change files the outer seal already covers.
    BundleSealer::sign(nested, &TestCA::application(), "com.kettle.engine");
    BundleSealer::sign(bundle, &TestCA::application());
    EXPECT_EQ(verify().exitCode, 0);
    // Re-sealing the outer bundle over a changed framework hides nothing from --deep.
    writeFile(nested / "Contents/Engine", "patched");
    // The new outer seal matches the patched file, so only the framework's own, older signature
    // can still reveal the change.
    BundleSealer::sign(bundle, &TestCA::application());
    const Output out = verify();
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_NE(out.stderrData.find("In subcomponent: " + nested.string()), std::string::npos)
        << out.stderrData;
}

TEST_F(CodesignStandin, LinksThatLeaveTheBundleAreRefusedEvenWhenSealed) {
    // Alias lies in Contents, so "../../Other.vst3" climbs to the folder that holds the bundle.
    // "Resources/../../../x" first goes down and then ends in that same folder, so looking only
    // for a leading ".." would miss it.
    for (const char* target : {"/etc/passwd", "../../Other.vst3", "Resources/../../../x"}) {
        SCOPED_TRACE(target);
        fs::remove(bundle / "Contents/Alias");
        fs::create_symlink(target, bundle / "Contents/Alias");
        // Signing after the link is placed makes the seal agree with it, so the refusal can only
        // come from where the link points.
        BundleSealer::sign(bundle, &TestCA::application());
        const Output out = verify();
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_EQ(out.stderrData,
                  bundle.string() + ": invalid destination for symbolic link in bundle\n");
    }
}

TEST_F(CodesignStandin, CertificateOfAnUntrustedRootFails) {
    // The seal itself matches the files here. What fails is the chain of the certificate, and that
    // gives 1 for a requirement as well.
    BundleSealer::sign(bundle, &TestCA::rogueApplication());
    const Output out = verify();
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.stderrData, bundle.string() + ": CSSMERR_TP_NOT_TRUSTED\n");
    EXPECT_EQ(team(teamRequirement).exitCode, 1);
}

TEST_F(CodesignStandin, AcceptsOnlyTheKnownArgumentForms) {
    BundleSealer::sign(bundle, &TestCA::application());
    const std::string p = bundle.string();
    // The bundle is properly signed, so 2 can only come from the form of the arguments. The rows
    // cover a missing option, a changed order, a missing or second path, other spellings of -dvv,
    // and requirements with an unquoted team, a quote inside the team, another certificate field,
    // or "or" in place of "and".
    const std::vector<std::vector<std::string>> rejected = {
        {"--verify", p},
        {"--deep", "--verify", p},
        {"--verify", "--deep"},
        {"--verify", "--deep", p, p},
        {"-dv", p},
        {"-d", "-vv", p},
        {"--verify", "-R=notarized", p},
        {"--verify", "--check-notarization", "-R=notarized", p},
        {"--verify", "-R=anchor apple generic", p},
        {"--verify", "-R=anchor apple generic and certificate leaf[subject.OU] = KTL4A7B2C9", p},
        {"--verify", "-R=anchor apple generic and certificate leaf[subject.OU] = \"KTL\"4\"", p},
        {"--verify", "-R=anchor apple generic and certificate leaf[subject.CN] = \"KTL4A7B2C9\"",
         p},
        {"--verify", "-R=anchor apple generic or certificate leaf[subject.OU] = \"KTL4A7B2C9\"", p},
    };
    for (const auto& args : rejected) {
        // Reads the second argument as the trace, so every row needs at least two entries.
        SCOPED_TRACE(args[1]);
        EXPECT_EQ(codesign(args).exitCode, 2);
    }
    EXPECT_EQ(team("-R=anchor  apple generic and\tcertificate leaf[subject.OU] =  \"KTL4A7B2C9\"")
                  .exitCode,
              0)
        << "white space between tokens is free";
}

} // namespace
} // namespace bramlet::test
