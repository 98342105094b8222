/*
 * Supplies fixed signing identities built from PEM fixtures, and does the hashing and RSA signing
 * that tests ask of them. Each accessor in TestCA builds its identity on the first call and
 * returns a reference to it. An identity holds pointers to PEM text rather than parsed objects, so
 * the chain, signing and size methods parse that text again on each call. signData hashes and
 * hands over to signDigest, and notarizationTicket builds on signData. OpenSSL handles sit in
 * unique_ptr with the deleters below, so a throw part way still frees them.
 */
#include "tests/support/TestCA.hpp"

#include "tests/support/XarWriter.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <stdexcept>

namespace bramlet::test {

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed allocation or parse can be tested
// after it is wrapped.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The length -1 makes OpenSSL measure the text with strlen, so `pem` must be NUL-terminated. The
// BIO reads from the caller's memory without copying it, so the text must outlive the BIO.
std::unique_ptr<BIO, BioFree> memory(const char* pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem, -1));
    if (!bio) {
        throw std::runtime_error("out of memory");
    }
    return bio;
}

std::unique_ptr<EVP_PKEY, KeyFree> privateKey(const char* pem) {
    auto bio = memory(pem);
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        throw std::runtime_error("unreadable test key");
    }
    return key;
}

// Parses the PEM text and encodes the certificate again as DER, the binary form that
// certificateChainDer returns.
std::string derOf(const char* pem) {
    auto bio = memory(pem);
    std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    unsigned char* der = nullptr;
    // With `der` null on entry, i2d_X509 allocates the buffer itself, which is why OPENSSL_free
    // releases it below. A certificate that did not parse becomes -1 and shares the error path of
    // a failed encoding.
    const int length = cert ? i2d_X509(cert.get(), &der) : -1;
    if (length < 0) {
        throw std::runtime_error("unreadable test certificate");
    }
    std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return out;
}

// Matches the exact lower-case names; anything else throws std::invalid_argument, which signDigest
// lets through to its caller.
const EVP_MD* digestType(std::string_view algorithm) {
    if (algorithm == "sha1") {
        return EVP_sha1();
    }
    if (algorithm == "sha256") {
        return EVP_sha256();
    }
    throw std::invalid_argument("unknown digest algorithm");
}

std::string digestWith(std::string_view data, const EVP_MD* md) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, md, nullptr);
    // The buffer has room for the largest digest, so `length` cuts the result to the real size: 20
    // bytes for SHA-1, 32 for SHA-256.
    return std::string(reinterpret_cast<char*>(out), length);
}

// Stores the PEM pointers as given, without copying the text, so the fixtures must live as long as
// the identity.
TestIdentity make(const char* cert, const char* key, std::vector<const char*> intermediates,
                  std::string commonName, std::string teamID) {
    return TestIdentity{cert, key, std::move(intermediates), std::move(commonName),
                        std::move(teamID)};
}

} // namespace

std::vector<std::string> TestIdentity::certificateChainDer() const {
    // The leaf has to stay first, as callers get no other mark of which certificate belongs to the
    // key.
    std::vector<std::string> chain{derOf(certificatePem)};
    for (const char* pem : intermediatesPem) {
        chain.push_back(derOf(pem));
    }
    return chain;
}

// Signs the digest as it is and does not hash again. OpenSSL puts the algorithm's identifier into
// the padded block and refuses a digest whose length does not fit the algorithm, such as 20 bytes
// with "sha256".
std::string TestIdentity::signDigest(std::string_view algorithm, std::string_view digest) const {
    auto key = privateKey(keyPem);
    std::unique_ptr<EVP_PKEY_CTX, KeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    std::size_t length = 0;
    // The steps run in this order because padding and digest type can be set only after sign_init.
    // The last call passes a null output and so only asks how large the signature can be.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), digestType(algorithm)) != 1 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &length,
                      reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) != 1) {
        throw std::runtime_error("cannot sign with the test key");
    }
    std::string signature(length, '\0');
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                      reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) != 1) {
        throw std::runtime_error("cannot sign with the test key");
    }
    // The first call gave an upper bound; the second one wrote the true size into `length`.
    signature.resize(length);
    return signature;
}

// The name and the digest function must stay in step, since signDigest records the named algorithm
// in the signature.
std::string TestIdentity::signData(std::string_view data) const {
    return signDigest("sha256", digestWith(data, EVP_sha256()));
}

std::size_t TestIdentity::signatureSize() const {
    // The temporary key lives until the end of the full expression, so the raw pointer is still
    // valid during the call. A 2048-bit key gives 256.
    return static_cast<std::size_t>(EVP_PKEY_get_size(privateKey(keyPem).get()));
}

namespace TestCA {

const TestIdentity& installer() {
    // A function-local static is built once, on first use and thread-safely, so the returned
    // reference stays valid until the program ends.
    static const TestIdentity identity =
        make(fixtures::installerCertificate, fixtures::installerKey, {fixtures::devidCertificate},
             "Developer ID Installer: Kettle Audio (KTL4A7B2C9)", "KTL4A7B2C9");
    return identity;
}

const TestIdentity& application() {
    static const TestIdentity identity = make(
        fixtures::applicationCertificate, fixtures::applicationKey, {fixtures::devidCertificate},
        "Developer ID Application: Kettle Audio (KTL4A7B2C9)", "KTL4A7B2C9");
    return identity;
}

const TestIdentity& otherApplication() {
    static const TestIdentity identity =
        make(fixtures::otherCertificate, fixtures::otherKey, {fixtures::devidCertificate},
             "Developer ID Application: Marrow Sound (MRW9Q3Z1X5)", "MRW9Q3Z1X5");
    return identity;
}

const TestIdentity& macDeveloper() {
    static const TestIdentity identity =
        make(fixtures::macdevCertificate, fixtures::macdevKey, {fixtures::devidCertificate},
             "Mac Developer: Kettle Audio (KTL4A7B2C9)", "KTL4A7B2C9");
    return identity;
}

// Carries the same common name and team ID as installer() but another certificate and key and no
// intermediates, so a check that compares names alone cannot tell the two apart.
const TestIdentity& rogueInstaller() {
    static const TestIdentity identity =
        make(fixtures::rogueinstallerCertificate, fixtures::rogueinstallerKey, {},
             "Developer ID Installer: Kettle Audio (KTL4A7B2C9)", "KTL4A7B2C9");
    return identity;
}

const TestIdentity& rogueApplication() {
    static const TestIdentity identity =
        make(fixtures::rogueapplicationCertificate, fixtures::rogueapplicationKey, {},
             "Developer ID Application: Kettle Audio (KTL4A7B2C9)", "KTL4A7B2C9");
    return identity;
}

// Has no team ID and no intermediates, so its chain is the leaf alone.
const TestIdentity& notary() {
    static const TestIdentity identity = make(fixtures::notaryCertificate, fixtures::notaryKey, {},
                                              "Bramlet Test Notary Service", "");
    return identity;
}

std::string sha256(std::string_view data) {
    return digestWith(data, EVP_sha256());
}
std::string sha1(std::string_view data) {
    return digestWith(data, EVP_sha1());
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up do not become negative indexes.
    // Byte 0xaf gives c >> 4 = 10 and c & 15 = 15, hence "af".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Expects the raw 32-byte digest, not its hex form, which is made here and comes to 64 characters.
std::string notarizationTicket(std::string_view subjectSha256, const TestIdentity& signer) {
    const std::string subject = hex(subjectSha256);
    // The signature covers the text "bramlet-notary-1:" plus the hex subject, not the JSON, so key
    // order and spacing in the dump do not affect it. The prefix must match the `ticket` value if
    // both are changed.
    nlohmann::json ticket = {
        {"ticket", "bramlet-notary-1"},
        {"subject", subject},
        {"signature", base64Encode(signer.signData("bramlet-notary-1:" + subject))},
    };
    return ticket.dump();
}

} // namespace TestCA
} // namespace bramlet::test
