// The simulated code signature of a bundle, and its verification.
//
// A signed bundle carries two property lists in "Contents/_CodeSignature/":
//   CodeResources  the seal: {"files2": {"<path from the bundle folder>":
//                    {"hash2": <SHA-256 data>} for a file, {"symlink": "<target>"} for a link}}
//                  listing every file and link of the bundle except those two files and the
//                  stapled ticket "Contents/CodeResources";
//   CodeSignature  what the platform embeds in the executable: {"identifier": text,
//                    "resourcesHash": <SHA-256 data of the CodeResources bytes>,
//                    "adhoc": true, or "certificates": [<DER data>, leaf first] and
//                    "signature": <RSA PKCS#1 v1.5 SHA-256 by the leaf key over
//                    "bramlet-codesign-1\n<identifier>\n<hex of resourcesHash>">}.
// A notarization ticket (common/SignatureTrust.hpp) stapled as "Contents/CodeResources" is
// bound to the SHA-256 of the CodeSignature bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace standin::codesign {

struct SignatureInfo {
    std::string identifier;
    bool adhoc = false;
    std::vector<std::string> certificatesDer;
    std::string signature;
    std::string resourcesHash;
    std::string rawBytes; // the CodeSignature file as read
};

enum class Verdict {
    valid,
    notSigned,        // no CodeSignature: "code object is not signed at all"
    invalidSignature, // unreadable CodeSignature, or the signature does not match
    untrusted,        // the certificate chain does not reach the trusted root
    resourcesChanged, // "a sealed resource is missing or invalid"
    linkOutside,      // a link that is absolute or leads out of the bundle, refused as on macOS
};

struct Verification {
    Verdict verdict = Verdict::valid;
    std::vector<std::string> details; // "file modified: <path>", ... in path order
    std::optional<SignatureInfo> signature;
};

// Reads "Contents/_CodeSignature/CodeSignature"; std::nullopt when there is none.
// Throws std::runtime_error when the file exists but is not a valid signature record.
std::optional<SignatureInfo> readSignature(const std::filesystem::path& bundle);

// Checks the signature and every sealed file and link of the bundle.
Verification verifyBundle(const std::filesystem::path& bundle);

// Bundles nested below the bundle that carry a signature of their own, in path order.
std::vector<std::filesystem::path> nestedSignedBundles(const std::filesystem::path& bundle);

// The number of resources the seal lists (for the display).
std::size_t sealedResourceCount(const std::filesystem::path& bundle);

} // namespace standin::codesign
