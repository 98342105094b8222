/*
 * Attaches a signature to an archive description and a ticket to the built bytes. sign only
 * records certificates and a callback, so it must run before buildXar, while the trailer needs the
 * finished image because it hashes the table of contents.
 */
#include "tests/support/PackageSigner.hpp"

#include "tests/support/MacRoot.hpp"

namespace bramlet::test::PackageSigner {

void sign(XarSpec& spec, const TestIdentity& identity) {
    if (spec.checksum == XarChecksum::none) {
        spec.checksum = XarChecksum::sha1;
    }
    const std::string algorithm = spec.checksum == XarChecksum::sha256 ? "sha256" : "sha1";
    // The callback keeps this pointer, so the identity must outlive the description and its
    // copies.
    const TestIdentity* signer = &identity;
    spec.signature = XarSignature{
        .size = identity.signatureSize(),
        .certificatesDer = identity.certificateChainDer(),
        .sign = [signer, algorithm](
                    std::string_view checksum) { return signer->signDigest(algorithm, checksum); },
    };
}

std::string notarizationTrailer(const XarImage& image, const TestIdentity& signer) {
    const std::string toc = image.bytes.substr(image.tocOffset, image.tocLength);
    std::string trailer = TestCA::notarizationTicket(TestCA::sha256(toc), signer);
    const auto length = static_cast<std::uint32_t>(trailer.size());
    // The length is appended big-endian: a ticket of 300 bytes ends in 00 00 01 2C before the
    // closing four characters.
    for (int shift = 24; shift >= 0; shift -= 8) {
        trailer.push_back(static_cast<char>((length >> shift) & 0xff));
    }
    return trailer + "BNT1";
}

XarImage write(const std::filesystem::path& path, const XarSpec& spec, Stapling stapling) {
    XarImage image = buildXar(spec);
    if (stapling == notarized) {
        image.bytes += notarizationTrailer(image);
    }
    writeFile(path, image.bytes);
    return image;
}

} // namespace bramlet::test::PackageSigner
