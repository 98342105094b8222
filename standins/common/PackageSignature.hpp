// The signature of a flat package, as pkgutil and spctl judge it.
//
// A signed XAR names a table-of-contents checksum and a signature in its TOC:
//   <checksum style="sha1|sha256"><offset>0</offset><size>20|32</size></checksum>
//   <signature style="RSA"><offset>..</offset><size>..</size>
//     <KeyInfo><X509Data><X509Certificate>base64 DER, leaf first</X509Certificate>...
// The heap holds, at those offsets, the digest of the compressed TOC bytes and the leaf key's
// RSA PKCS#1 v1.5 signature of that digest. Anything else in the package is bound through the
// TOC, whose file entries carry their own checksums: a signature counts only when every entry
// matches them.
//
// A notarization ticket (SignatureTrust.hpp) is stapled after everything else in the file:
//   <ticket bytes> <ticket length, 4 bytes big-endian> "BNT1"
// and is bound to the SHA-256 of the compressed TOC.
#pragma once

#include "common/SignatureTrust.hpp"
#include "common/XarFile.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct PackageSignature {
    enum class State {
        unsigned_, // no signature element
        invalid,   // the checksum or the signature does not match the TOC, or an entry does not
                   // match its own checksums in the TOC
        untrusted, // a valid signature whose chain does not reach the trusted root
        trusted,
    };
    State state = State::unsigned_;
    std::vector<std::string> certificatesDer; // leaf first, as carried
    trust::Chain chain;
};

PackageSignature checkPackageSignature(const XarFile& package);

// Whether a valid ticket of the trusted notary for this package's TOC is stapled to the file.
bool hasNotarizationTicket(const std::filesystem::path& path, const XarFile& package);

} // namespace standin
