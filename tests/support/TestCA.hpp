// The test certificate authority: fixed keys and certificates (made by testca/make-test-ca.sh)
// that stand for the platform's signing chain. The stand-ins trust its root and its notary.
//
//   TestCA::installer()          Developer ID Installer: Kettle Audio (KTL4A7B2C9)
//   TestCA::application()        Developer ID Application: Kettle Audio (KTL4A7B2C9)
//   TestCA::otherApplication()   Developer ID Application: Marrow Sound (MRW9Q3Z1X5)
//   TestCA::macDeveloper()       Mac Developer: Kettle Audio (KTL4A7B2C9), trusted, not Developer
//   ID TestCA::rogueInstaller()     the installer name again, issued by a root nobody trusts
//   TestCA::rogueApplication()   the application name again, likewise
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bramlet::test {

namespace fixtures {
extern const char* const rootCertificate;
extern const char* const rootKey;
extern const char* const devidCertificate;
extern const char* const devidKey;
extern const char* const installerCertificate;
extern const char* const installerKey;
extern const char* const applicationCertificate;
extern const char* const applicationKey;
extern const char* const otherCertificate;
extern const char* const otherKey;
extern const char* const macdevCertificate;
extern const char* const macdevKey;
extern const char* const notaryCertificate;
extern const char* const notaryKey;
extern const char* const rogueCertificate;
extern const char* const rogueKey;
extern const char* const rogueinstallerCertificate;
extern const char* const rogueinstallerKey;
extern const char* const rogueapplicationCertificate;
extern const char* const rogueapplicationKey;
} // namespace fixtures

// One signing identity: its certificate and key, and the intermediates a signature carries.
struct TestIdentity {
    const char* certificatePem;
    const char* keyPem;
    std::vector<const char*> intermediatesPem;
    std::string commonName; // "Developer ID Installer: Kettle Audio (KTL4A7B2C9)"
    std::string teamID;     // the certificate's OU

    // DER of the leaf, then of the intermediates: what a signature carries.
    std::vector<std::string> certificateChainDer() const;
    // RSA PKCS#1 v1.5 over a digest already computed with algorithm "sha1" or "sha256".
    std::string signDigest(std::string_view algorithm, std::string_view digest) const;
    // RSA PKCS#1 v1.5 with SHA-256 over the data.
    std::string signData(std::string_view data) const;
    // Size in bytes of the identity's signatures.
    std::size_t signatureSize() const;
};

namespace TestCA {
const TestIdentity& installer();
const TestIdentity& application();
const TestIdentity& otherApplication();
const TestIdentity& macDeveloper();
const TestIdentity& rogueInstaller();
const TestIdentity& rogueApplication();
const TestIdentity& notary();

// Raw SHA-256 / SHA-1 digests and lower-case hex.
std::string sha256(std::string_view data);
std::string sha1(std::string_view data);
std::string hex(std::string_view bytes);

// A notarization ticket (the format of standins/common/SignatureTrust.hpp) for the SHA-256 of
// what was notarized, signed by the test notary; `signer` lets a test forge one with another key.
std::string notarizationTicket(std::string_view subjectSha256,
                               const TestIdentity& signer = notary());
} // namespace TestCA

} // namespace bramlet::test
