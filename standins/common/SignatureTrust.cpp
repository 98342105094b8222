/*
 * Wraps OpenSSL for digests, base64, certificate chains and RSA signatures, and checks notary
 * tickets with them. fromDer and rsaKeyOf pass a failure on as null, so a caller tests the key
 * once before verifying. evaluateChain accepts a chain that ends at the built-in root,
 * verifyDigestSignature checks a digest computed beforehand, and verifyWith hashes its data with
 * SHA-256; notarizedSubject uses the last with the built-in notary certificate.
 */
#include "common/SignatureTrust.hpp"

#include "common/TestTrustAnchors.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <utility>

namespace standin::trust {

namespace {

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* ctx) const { X509_STORE_CTX_free(ctx); }
};
// Frees the stack but not the certificates in it, which evaluateChain owns through its vector;
// sk_X509_pop_free would lead to a double free.
struct StackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); }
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
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

Certificate fromDer(std::string_view der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    // d2i_X509 moves p past what it read, so p shows below whether the certificate used up the
    // input.
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    // Trailing bytes after the certificate make it something else.
    if (cert && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
        X509_free(cert);
        return nullptr;
    }
    return Certificate(cert);
}

Certificate fromPem(const char* pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem, -1));
    return Certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Returns the first subject entry of the given kind as UTF-8. A missing entry and one that can't
// be converted both give an empty string.
std::string nameEntry(const X509* cert, int nid) {
    const X509_NAME* name = X509_get_subject_name(cert);
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) {
        return {};
    }
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) {
        return {};
    }
    std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

const EVP_MD* digestType(std::string_view algorithm) {
    if (algorithm == "sha1") {
        return EVP_sha1();
    }
    if (algorithm == "sha256") {
        return EVP_sha256();
    }
    return nullptr;
}

// Takes null so that a failed fromDer can be passed straight in; a key of another type gives null
// as well.
std::unique_ptr<EVP_PKEY, KeyFree> rsaKeyOf(const X509* cert) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(cert ? X509_get_pubkey(const_cast<X509*>(cert))
                                                : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        return nullptr;
    }
    return key;
}

// An error and a mismatch both give false, since EVP_DigestVerify returns 1 only on a match.
bool verifyWith(EVP_PKEY* key, std::string_view data, std::string_view signature) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

constexpr std::string_view ticketKind = "bramlet-notary-1";

} // namespace

std::optional<std::string> base64Decode(std::string_view text) {
    std::string clean;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        }
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
        if (!valid) {
            return std::nullopt;
        }
        clean.push_back(c);
    }
    // White space is gone by now, so each group of 4 characters stands for 3 bytes.
    if (clean.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out(clean.size() / 4 * 3, '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(clean.data()),
                                        static_cast<int>(clean.size()));
    if (written < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts padding as data; take it back off.
    std::size_t padding = 0;
    // "TQ==" decodes to 3 bytes with padding 2, which leaves the single byte 'M'.
    for (std::size_t i = clean.size(); i > 0 && clean[i - 1] == '='; --i) {
        ++padding;
    }
    // More than two '=' isn't base64, and four could take the subtraction below under zero: 3 - 4.
    if (padding > 2) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

std::optional<std::string> digest(std::string_view data, std::string_view algorithm) {
    Digest digest(algorithm);
    if (!digest.valid()) {
        return std::nullopt;
    }
    digest.update(data);
    return digest.finish();
}

Digest::Digest(std::string_view algorithm) {
    const EVP_MD* md = digestType(algorithm);
    if (!md) {
        return;
    }
    context_ = EVP_MD_CTX_new();
    if (context_ && EVP_DigestInit_ex(context_, md, nullptr) != 1) {
        // std::exchange clears context_ as it hands over the pointer, so the destructor doesn't
        // free it again and update and finish see no context.
        EVP_MD_CTX_free(std::exchange(context_, nullptr));
    }
}

Digest::~Digest() {
    EVP_MD_CTX_free(context_);
}

void Digest::update(std::string_view bytes) {
    if (context_) {
        EVP_DigestUpdate(context_, bytes.data(), bytes.size());
    }
}

// Ends the digest, so no update may follow. The result has 20 bytes for sha1 and 32 for sha256, or
// none without a context.
std::string Digest::finish() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context_ || EVP_DigestFinal_ex(context_, out, &length) != 1) {
        return {};
    }
    return std::string(reinterpret_cast<char*>(out), length);
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // unsigned char keeps bytes from 0x80 up from becoming negative indexes. 0x4F gives 4 and 15,
    // so "4f".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Reads the certificates, leaf first, then lets OpenSSL build a path from the leaf to the built-in
// root. One unreadable certificate fails the whole chain. On failure trusted isn't set and error
// says why.
Chain evaluateChain(const std::vector<std::string>& certificatesDer) {
    Chain result;
    std::vector<Certificate> certificates;
    for (const auto& der : certificatesDer) {
        Certificate cert = fromDer(der);
        if (!cert) {
            result.error = "unreadable certificate";
            return result;
        }
        // These names, as carried, stay in the result when verification fails; on success the
        // verified chain replaces them.
        result.commonNames.push_back(nameEntry(cert.get(), NID_commonName));
        certificates.push_back(std::move(cert));
    }
    if (certificates.empty()) {
        result.error = "no certificates";
        return result;
    }
    result.leafOrganizationalUnit = nameEntry(certificates[0].get(), NID_organizationalUnitName);

    // The store gets the built-in root alone, so a root carried with the signature isn't trusted
    // by being there.
    Certificate root = fromPem(trustedRootCertificatePem);
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    if (!root || !store || !untrusted || !ctx ||
        X509_STORE_add_cert(store.get(), root.get()) != 1) {
        result.error = "trust store unavailable";
        return result;
    }
    // The other certificates only help to build the path. Pushing takes no reference, so
    // certificates must outlive the stack and ctx, which the order of declaration ensures.
    for (std::size_t i = 1; i < certificates.size(); ++i) {
        sk_X509_push(untrusted.get(), certificates[i].get());
    }
    if (X509_STORE_CTX_init(ctx.get(), store.get(), certificates[0].get(), untrusted.get()) != 1) {
        result.error = "trust evaluation failed";
        return result;
    }
    // Validity dates are checked against the current time too, so an expired certificate in the
    // chain ends here.
    if (X509_verify_cert(ctx.get()) != 1) {
        result.error = X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
        return result;
    }
    // The verified chain runs from the leaf to the root; report it as evaluated.
    result.trusted = true;
    result.commonNames.clear();
    // The chain is borrowed from ctx and includes the root even if it wasn't carried: a carried
    // leaf and intermediate give 3 names.
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        result.commonNames.push_back(nameEntry(sk_X509_value(chain, i), NID_commonName));
    }
    return result;
}

bool verifyDigestSignature(std::string_view leafDer, std::string_view algorithm,
                           std::string_view digestBytes, std::string_view signature) {
    const EVP_MD* md = digestType(algorithm);
    Certificate leaf = fromDer(leafDer);
    auto key = rsaKeyOf(leaf.get());
    // The digest must have the algorithm's length, 20 or 32 bytes. A leaf that can't be read has
    // already made key null.
    if (!md || !key || digestBytes.size() != static_cast<std::size_t>(EVP_MD_get_size(md))) {
        return false;
    }
    std::unique_ptr<EVP_PKEY_CTX, KeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    // digestBytes isn't hashed again. Setting the digest type makes the PKCS#1 v1.5 check also
    // expect that algorithm's identifier inside the signature.
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1) {
        return false;
    }
    return EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                           signature.size(),
                           reinterpret_cast<const unsigned char*>(digestBytes.data()),
                           digestBytes.size()) == 1;
}

bool verifyDataSignature(std::string_view leafDer, std::string_view data,
                         std::string_view signature) {
    Certificate leaf = fromDer(leafDer);
    auto key = rsaKeyOf(leaf.get());
    return key && verifyWith(key.get(), data, signature);
}

std::optional<std::string> notarizedSubject(std::string_view ticketBytes) {
    // Passing false turns a parse error into a discarded value, which isn't an object and is
    // refused below.
    const auto ticket = nlohmann::json::parse(ticketBytes, nullptr, false);
    if (!ticket.is_object() || ticket.value("ticket", "") != ticketKind ||
        !ticket.contains("subject") || !ticket["subject"].is_string() ||
        !ticket.contains("signature") || !ticket["signature"].is_string()) {
        return std::nullopt;
    }
    const std::string subject = ticket["subject"];
    const auto signature = base64Decode(ticket["signature"].get<std::string>());
    Certificate notary = fromPem(notaryCertificatePem);
    auto key = rsaKeyOf(notary.get());
    // The signed bytes are ticketKind, a colon and the subject, so a signature made over the bare
    // subject doesn't verify.
    if (!signature || !key ||
        !verifyWith(key.get(), std::string(ticketKind) + ":" + subject, *signature)) {
        return std::nullopt;
    }
    // The caller still has to compare the subject with its own digest, in lower case as hex writes
    // it.
    return subject;
}

} // namespace standin::trust
