// The simulated Mac's /usr/sbin/pkgutil, package signature check only:
//   pkgutil --check-signature PATH
// Prints the real tool's report on standard output. Exit 0 for a signature that verifies up to
// the trusted root; 1 for no signature, a broken one, an untrusted one, a file that is not a
// package, or any other argument list.
#include "common/PackageSignature.hpp"
#include "common/StandinContext.hpp"
#include "common/Xml.hpp"

#include <ctime>
#include <iostream>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/x509.h>

namespace fs = std::filesystem;
using namespace standin;

namespace {

// Accepts a single command form, opens the path as a xar archive, lets checkPackageSignature
// classify it, and turns the resulting state into report text and an exit status. The package
// title goes out before the archive is opened, so a file that cannot be read still gets a report
// headed by its name. Untrusted and trusted packages both pass through printChain, which pairs
// each chain name with its DER certificate and has expiry and fingerprintRows format the details.
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

// "2046-12-16 20:52:57 +0000"
std::string expiry(const std::string& der) {
    // d2i_X509 advances the pointer it is given, so it gets this separate one.
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    std::tm tm{};
    // The null test must come first, because the expiry is read from the certificate.
    // ASN1_TIME_to_tm fills tm in GMT, which is why the offset in the format is a fixed +0000.
    if (!cert || ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &tm) != 1) {
        return "unknown";
    }
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return text;
}

// "AB CD ..." in the real tool's two rows: 22 bytes, then the rest.
std::string fingerprintRows(const std::string& der) {
    // A failed digest becomes an empty string, which leaves just the indentation. The 32 bytes of
    // a SHA-256 split into rows of 22 and 10.
    const auto sum = trust::digest(der, "sha256").value_or("");
    std::string rows = "           ";
    static constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < sum.size(); ++i) {
        if (i == 22) {
            rows += "\n           ";
        } else if (i > 0) {
            rows += ' ';
        }
        // Plain char may be signed; without the cast a byte such as 0xAB could give a negative
        // index. Here it gives 10 and 11, printed as AB.
        const auto c = static_cast<unsigned char>(sum[i]);
        rows += digits[c >> 4];
        rows += digits[c & 15];
    }
    return rows;
}

void printChain(const PackageSignature& signature) {
    std::cout << "   Certificate Chain:\n";
    const auto& names = signature.chain.commonNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The verified chain ends in the trusted root, which the package need not carry.
        const std::string der =
            i < signature.certificatesDer.size() ? signature.certificatesDer[i] : std::string();
        std::cout << "    " << i + 1 << ". " << names[i] << "\n";
        // A name without a carried certificate is still numbered and listed, but without expiry
        // and fingerprint.
        if (!der.empty()) {
            std::cout << "       Expires: " << expiry(der) << "\n";
            std::cout << "       SHA256 Fingerprint:\n" << fingerprintRows(der) << "\n";
        }
        std::cout << "       "
                     "------------------------------------------------------------------------\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    Context context(argc, argv, "/usr/sbin/pkgutil");
    context.applyCommonFaults();
    const auto& args = context.args();
    if (args.size() != 2 || args[0] != "--check-signature") {
        std::cerr << "Usage: pkgutil [options] [commands]\n";
        return 1;
    }
    const fs::path path = args[1];
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        std::cerr << "Error: no such package: " << path.string() << "\n";
        return 1;
    }
    std::cout << "Package \"" << path.filename().string() << "\":\n";
    PackageSignature signature;
    try {
        XarFile package(path);
        signature = checkPackageSignature(package);
        // The ticket is looked up after the signature is trusted, and its line precedes the status
        // line. An exception here also lands in the catch below and turns a trusted state into
        // invalid.
        if (signature.state == PackageSignature::State::trusted &&
            hasNotarizationTicket(path, package)) {
            std::cout << "   Notarization: trusted by the Apple notary service\n";
        }
    } catch (const std::exception&) {
        signature.state = PackageSignature::State::invalid;
    }
    switch (signature.state) {
    case PackageSignature::State::unsigned_:
        std::cout << "   Status: no signature\n";
        return 1;
    case PackageSignature::State::invalid:
        std::cout << "   Status: package is invalid (checksum did not verify)\n";
        return 1;
    case PackageSignature::State::untrusted:
        std::cout << "   Status: signed by untrusted certificate\n";
        printChain(signature);
        return 1;
    case PackageSignature::State::trusted:
        break;
    }
    // front() requires a non-empty chain. rfind with position 0 matches at the start alone, so it
    // is a prefix test.
    const bool developerID = signature.chain.commonNames.front().rfind("Developer ID ", 0) == 0;
    std::cout << (developerID ? "   Status: signed by a developer certificate issued by Apple for "
                                "distribution\n"
                              : "   Status: signed by a certificate trusted by macOS\n");
    printChain(signature);
    return 0;
}
