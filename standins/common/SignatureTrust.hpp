// Signature checks shared by the pkgutil, spctl and codesign stand-ins, on OpenSSL.
//
// The simulated Mac trusts one root certificate authority and one notary signer
// (TestTrustAnchors.hpp). A signature counts when its certificate chain (leaf first, then the
// intermediates it carries) verifies up to that root and the leaf's key verifies the signature.
//
// Notarization ticket (stapled to a package after the XAR heap, or to a bundle as
// "Contents/CodeResources"): a JSON object
//   {"ticket": "bramlet-notary-1", "subject": "<lower-case hex SHA-256>", "signature": "<base64>"}
// where the signature is RSA PKCS#1 v1.5 with SHA-256 by the notary key over the bytes
// "bramlet-notary-1:" followed by the subject text. The subject is the SHA-256 of what was
// notarized: a package's compressed table of contents, a bundle's code signature file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

namespace standin::trust {

// Decodes base64, ignoring white space; std::nullopt on any other character or bad padding.
std::optional<std::string> base64Decode(std::string_view text);

// Raw digest bytes; algorithm is "sha1" or "sha256" (anything else gives std::nullopt).
std::optional<std::string> digest(std::string_view data, std::string_view algorithm);

// The same digest over bytes that arrive in pieces.
class Digest {
public:
    // valid() is false for an algorithm other than "sha1" or "sha256".
    explicit Digest(std::string_view algorithm);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    bool valid() const { return context_ != nullptr; }
    void update(std::string_view bytes);
    // The raw digest of everything given; the object is spent afterwards.
    std::string finish();

private:
    ::evp_md_ctx_st* context_ = nullptr;
};
std::string hex(std::string_view bytes);

struct Chain {
    bool trusted = false;                 // verifies up to the trusted root
    std::string error;                    // OpenSSL's reason when not trusted
    std::vector<std::string> commonNames; // leaf first; the root last when trusted
    std::string leafOrganizationalUnit;   // the Team ID of a developer certificate
};

// Evaluates certificatesDer[0] as the leaf, the others as intermediates it may need.
Chain evaluateChain(const std::vector<std::string>& certificatesDer);

// Whether the leaf's RSA key made `signature` (PKCS#1 v1.5) over a digest that was already
// computed with `algorithm` ("sha1" or "sha256").
bool verifyDigestSignature(std::string_view leafDer, std::string_view algorithm,
                           std::string_view digestBytes, std::string_view signature);
// Whether the leaf's key made `signature` (RSA PKCS#1 v1.5, SHA-256) over `data`.
bool verifyDataSignature(std::string_view leafDer, std::string_view data,
                         std::string_view signature);

// The subject of a notarization ticket signed by the trusted notary, or std::nullopt.
std::optional<std::string> notarizedSubject(std::string_view ticketBytes);

} // namespace standin::trust
