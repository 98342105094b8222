/*
 * Judges a package from its table of contents and from the bytes at the end of its file.
 * checkPackageSignature checks the digest, then the signature over it, then the data of the
 * entries, and evaluates the certificate chain last, so a chain result is only given for a package
 * that matches its signature. hasNotarizationTicket is separate: it reads the file itself and ties
 * the ticket to the same compressed table of contents.
 */
#include "common/PackageSignature.hpp"

#include "common/Decimal.hpp"
#include "common/Xml.hpp"

#include <fstream>

namespace standin {
namespace fs = std::filesystem;

namespace {

// std::nullopt covers both a missing element and text that isn't a plain decimal number, so the
// caller tests once.
std::optional<std::uint64_t> number(const xmlNode* parent, std::string_view name) {
    const xmlNode* node = xml::firstChild(parent, name);
    if (!node) {
        return std::nullopt;
    }
    return parseDecimal(xml::text(node));
}

// The certificates of <KeyInfo><X509Data><X509Certificate>, or std::nullopt when one is not
// base64.
std::optional<std::vector<std::string>> certificatesOf(const xmlNode* signature) {
    std::vector<std::string> certificates;
    for (const xmlNode* keyInfo : xml::children(signature, "KeyInfo")) {
        for (const xmlNode* data : xml::children(keyInfo, "X509Data")) {
            for (const xmlNode* cert : xml::children(data, "X509Certificate")) {
                auto der = trust::base64Decode(xml::text(cert));
                if (!der) {
                    return std::nullopt;
                }
                certificates.push_back(std::move(*der));
            }
        }
    }
    return certificates;
}

} // namespace

PackageSignature checkPackageSignature(const XarFile& package) {
    PackageSignature result;
    const xml::Document doc = package.tocDocument();
    const xmlNode* toc = xml::firstChild(xml::root(doc), "toc");
    const xmlNode* signature = toc ? xml::firstChild(toc, "signature") : nullptr;
    if (!signature) {
        return result;
    }
    // From here on a signature element exists, so each early return reports invalid; without one
    // the default unsigned_ stands.
    result.state = PackageSignature::State::invalid;
    const xmlNode* checksum = xml::firstChild(toc, "checksum");
    if (!checksum || xml::attribute(signature, "style").value_or("") != "RSA") {
        return result;
    }
    const std::string algorithm = xml::attribute(checksum, "style").value_or("");
    const auto checksumOffset = number(checksum, "offset");
    const auto checksumSize = number(checksum, "size");
    const auto signatureOffset = number(signature, "offset");
    const auto signatureSize = number(signature, "size");
    const auto certificates = certificatesOf(signature);
    const auto tocDigest = trust::digest(package.compressedToc(), algorithm);
    // The size must fit the algorithm, 20 for sha1 and 32 for sha256. An unknown algorithm gives
    // no tocDigest and ends here too.
    if (!checksumOffset || !checksumSize || !signatureOffset || !signatureSize || !certificates ||
        certificates->empty() || !tocDigest || *checksumSize != tocDigest->size()) {
        return result;
    }
    result.certificatesDer = *certificates;
    try {
        // The stored checksum must equal the digest computed here, and the signature is then
        // checked against the computed one.
        if (package.readHeap(*checksumOffset, *checksumSize) != *tocDigest) {
            return result;
        }
        const std::string signatureBytes = package.readHeap(*signatureOffset, *signatureSize);
        if (!trust::verifyDigestSignature(certificates->front(), algorithm, *tocDigest,
                                          signatureBytes)) {
            return result;
        }
        // The signature binds the table of contents; the table binds every entry through its
        // checksums, so an entry changed after signing makes the whole package invalid.
        for (const XarEntry& entry : package.entries()) {
            package.verifyData(entry);
        }
    } catch (const XarError&) {
        return result;
    }
    result.chain = trust::evaluateChain(*certificates);
    result.state = result.chain.trusted ? PackageSignature::State::trusted
                                        : PackageSignature::State::untrusted;
    return result;
}

// path and package must be the same file: the footer and ticket come from path, the digest from
// package.
bool hasNotarizationTicket(const fs::path& path, const XarFile& package) {
    // Opening at the end makes tellg give the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size < 8) {
        return false;
    }
    char footer[8];
    in.seekg(size - 8);
    in.read(footer, 8);
    if (!in || std::string_view(footer + 4, 4) != "BNT1") {
        return false;
    }
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        // Big-endian: the bytes 0, 0, 1, 44 give 1 * 256 + 44 = 300. In a file of 1000 bytes the
        // ticket then starts at 1000 - 8 - 300 = 692.
        length = length * 256 + static_cast<unsigned char>(footer[i]);
    }
    // The length comes from the file, so before allocating it is limited to 1 MiB and to the bytes
    // in front of the footer; the seek below then can't go negative.
    if (length > 1u << 20 || static_cast<std::streamoff>(length) > size - 8) {
        return false;
    }
    std::string ticket(length, '\0');
    in.seekg(size - 8 - static_cast<std::streamoff>(length));
    in.read(ticket.data(), length);
    if (!in) {
        return false;
    }
    const auto subject = trust::notarizedSubject(ticket);
    const auto bound = trust::digest(package.compressedToc(), "sha256");
    return subject && bound && *subject == trust::hex(*bound);
}

} // namespace standin
