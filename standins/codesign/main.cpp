// The simulated Mac's /usr/bin/codesign: verifies and displays the simulated code signature of
// a bundle (BundleSeal.hpp). Accepted forms, exactly:
//   codesign --verify --deep PATH
//   codesign --verify -R=notarized --check-notarization PATH
//   codesign --verify "-R=anchor apple generic and certificate leaf[subject.OU] = \"TEAM\"" PATH
//   codesign -dvv PATH
// Exit codes as on macOS: 0 valid, 1 verification failed, 2 bad arguments, 3 requirement not met.
// Verification messages go to standard error; the -dvv report too.
#include "BundleSeal.hpp"
#include "Requirement.hpp"
#include "common/SignatureTrust.hpp"
#include "common/StandinContext.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <plist/plist.h>

namespace fs = std::filesystem;
using namespace standin;
using namespace standin::codesign;

namespace {

constexpr int exitInvalid = 1;
constexpr int exitUsage = 2;
constexpr int exitRequirement = 3;

[[noreturn]] void usage() {
    std::cerr << "Usage: codesign -s identity [-fv*] [-o flags] [-r reqs] [-i ident] path ... "
                 "# sign\n"
                 "       codesign -v [-v*] [-R=<req string>|-R <req file path>] path|[+]pid ... "
                 "# verify\n"
                 "       codesign -d [options] path ... # display contents\n"
                 "       codesign -h pid ... # display hosting paths\n";
    std::exit(exitUsage);
}

// Verifies the bundle and, for --deep, every signed bundle inside it; prints what the real
// tool prints on failure and returns the verification of the outer bundle when all passed.
std::optional<Verification> verifyOrReport(const std::string& path, bool deep) {
    std::error_code ec;
    // symlink_status doesn't follow a final link, so a dangling link still counts as existing.
    // With the error code given, a failed look-up doesn't throw.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        std::cerr << path << ": No such file or directory\n";
        return std::nullopt;
    }
    Verification outer = verifyBundle(path);
    // Prints the message for a verdict and returns true only for Verdict::valid, which prints
    // nothing. The other cases break out of the switch to add the subcomponent line, when there is
    // one, and the details.
    auto report = [&](const std::string& shown, const Verification& v,
                      const std::string& subcomponent) {
        switch (v.verdict) {
        case Verdict::valid:
            return true;
        case Verdict::notSigned:
            std::cerr << shown << ": code object is not signed at all\n";
            break;
        case Verdict::invalidSignature:
            std::cerr << shown << ": invalid signature (code or signature have been modified)\n";
            break;
        case Verdict::untrusted:
            std::cerr << shown << ": CSSMERR_TP_NOT_TRUSTED\n";
            break;
        case Verdict::resourcesChanged:
            std::cerr << shown << ": a sealed resource is missing or invalid\n";
            break;
        case Verdict::linkOutside:
            std::cerr << shown << ": invalid destination for symbolic link in bundle\n";
            break;
        }
        if (!subcomponent.empty()) {
            std::cerr << "In subcomponent: " << subcomponent << "\n";
        }
        for (const auto& line : v.details) {
            std::cerr << line << "\n";
        }
        return false;
    };
    if (!report(path, outer, {})) {
        return std::nullopt;
    }
    if (deep) {
        // Nested bundles come after the outer one, and the first that fails ends the check. The
        // message names the outer path; the nested path appears in the subcomponent line.
        for (const auto& nested : nestedSignedBundles(path)) {
            if (!report(path, verifyBundle(nested), nested.string())) {
                return std::nullopt;
            }
        }
    }
    return outer;
}

// Status 3 means that the signature verified but the requirement didn't hold, as opposed to status
// 1 for a failed verification. main therefore runs verifyOrReport first.
[[noreturn]] void requirementFailed() {
    std::cerr << "test-requirement: code failed to satisfy specified code requirement(s)\n";
    std::exit(exitRequirement);
}

// The ticket must verify, and its subject must be the lower-case hex SHA-256 of the signature's
// rawBytes. A ticket issued for other rawBytes has a different subject and doesn't count; neither
// does an unreadable file, a refused ticket or an ad hoc signature.
bool isNotarized(const std::string& path, const SignatureInfo& info) {
    if (info.adhoc) {
        return false;
    }
    const auto ticket = readFile(fs::path(path) / "Contents" / "CodeResources");
    const auto subject = ticket ? trust::notarizedSubject(*ticket) : std::nullopt;
    const auto bound = trust::digest(info.rawBytes, "sha256");
    return subject && bound && *subject == trust::hex(*bound);
}

bool meetsTeamRequirement(const SignatureInfo& info, const std::string& team) {
    if (info.adhoc) {
        return false;
    }
    // "anchor apple generic": the chain reaches the platform's root (checked by verification
    // already) through a certificate authority of the platform, never a self-made one.
    const trust::Chain chain = trust::evaluateChain(info.certificatesDer);
    // A trusted chain lists its names from leaf to root, root included. Leaf, intermediate and
    // root give 3 and pass; a leaf issued directly by the root gives 2 and is refused, even with
    // the right team.
    return chain.trusted && chain.commonNames.size() >= 3 && chain.leafOrganizationalUnit == team;
}

// plist_t is a plain pointer to void, so std::unique_ptr needs this deleter to free the whole
// tree, on early returns too.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

// CFBundleExecutable and the entry count of Contents/Info.plist, when it reads.
std::pair<std::string, std::size_t> infoPlistFacts(const fs::path& bundle) {
    const auto bytes = readFile(bundle / "Contents" / "Info.plist");
    plist_t node = nullptr;
    if (bytes && !bytes->empty()) {
        plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &node);
    }
    std::unique_ptr<void, PlistFree> root(node);
    // Without a readable dictionary the name falls back to the bundle's own: Foo.app gives "Foo"
    // and 0 entries.
    if (!root || plist_get_node_type(node) != PLIST_DICT) {
        return {bundle.stem().string(), 0};
    }
    std::string executable = bundle.stem().string();
    plist_t item = plist_dict_get_item(node, "CFBundleExecutable");
    if (item && plist_get_node_type(item) == PLIST_STRING) {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(item, &length);
        // The text belongs to the tree that root frees on return, so it is copied.
        executable.assign(text, length);
    }
    return {executable, plist_dict_get_size(node)};
}

// Reports the signature without calling verifyBundle: first the existence check, then
// readSignature, then facts from the files. A failure prints one message and gives status 1; an
// untrusted chain isn't a failure here.
int display(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) {
        std::cerr << path << ": No such file or directory\n";
        return exitInvalid;
    }
    std::optional<SignatureInfo> info;
    try {
        // Two failures are told apart: an exception is reported as an invalid signature, an empty
        // optional as no signature at all.
        info = readSignature(path);
    } catch (const std::runtime_error&) {
        std::cerr << path << ": invalid signature (code or signature have been modified)\n";
        return exitInvalid;
    }
    if (!info) {
        std::cerr << path << ": code object is not signed at all\n";
        return exitInvalid;
    }
    const auto [executable, entries] = infoPlistFacts(path);
    const std::size_t files = sealedResourceCount(path);
    std::cerr << "Executable=" << (fs::path(path) / "Contents" / "MacOS" / executable).string()
              << "\n";
    std::cerr << "Identifier=" << info->identifier << "\n";
    std::cerr << "Format=bundle\n";
    // An ad hoc signature has no authority or team to show, so this branch prints its own report
    // and returns before a chain is evaluated. With 12 sealed files it prints hashes=12+3.
    if (info->adhoc) {
        std::cerr << "CodeDirectory v=20400 size=" << info->rawBytes.size()
                  << " flags=0x2(adhoc) hashes=" << files << "+3 location=embedded\n";
        std::cerr << "Signature=adhoc\n";
        std::cerr << "Info.plist entries=" << entries << "\n";
        std::cerr << "TeamIdentifier=not set\n";
        std::cerr << "Sealed Resources version=2 rules=13 files=" << files << "\n";
        std::cerr << "Internal requirements count=0 size=12\n";
        return 0;
    }
    // chain.trusted isn't looked at: when verification fails, the names of the carried
    // certificates are still listed.
    const trust::Chain chain = trust::evaluateChain(info->certificatesDer);
    // The reported size is the signature plus the certificates carried with it: 256 bytes with
    // certificates of 900 and 1000 give 2156.
    std::size_t signatureSize = info->signature.size();
    for (const auto& der : info->certificatesDer) {
        signatureSize += der.size();
    }
    std::cerr << "CodeDirectory v=20500 size=" << info->rawBytes.size()
              << " flags=0x10000(runtime) hashes=" << files << "+7 location=embedded\n";
    std::cerr << "Signature size=" << signatureSize << "\n";
    for (const auto& name : chain.commonNames) {
        std::cerr << "Authority=" << name << "\n";
    }
    std::cerr << "Info.plist entries=" << entries << "\n";
    std::cerr << "TeamIdentifier="
              << (chain.leafOrganizationalUnit.empty() ? "not set" : chain.leafOrganizationalUnit)
              << "\n";
    std::cerr << "Sealed Resources version=2 rules=13 files=" << files << "\n";
    std::cerr << "Internal requirements count=1 size=180\n";
    return 0;
}

} // namespace

// Matches the argument list against the accepted forms by count and position, so an extra or
// reordered option ends in usage(). Common faults are applied before the arguments are looked at.
int main(int argc, char** argv) {
    Context context(argc, argv, "/usr/bin/codesign");
    context.applyCommonFaults();
    const auto& args = context.args();

    if (args.size() == 2 && args[0] == "-dvv") {
        return display(args[1]);
    }
    if (args.size() == 3 && args[0] == "--verify" && args[1] == "--deep") {
        return verifyOrReport(args[2], true) ? 0 : exitInvalid;
    }
    if (args.size() == 4 && args[0] == "--verify" && args[1] == "-R=notarized" &&
        args[2] == "--check-notarization") {
        // The ticket is looked at only after the bundle has verified, so a broken bundle gives
        // status 1 and not 3.
        const auto verified = verifyOrReport(args[3], false);
        if (!verified) {
            return exitInvalid;
        }
        if (!isNotarized(args[3], *verified->signature)) {
            requirementFailed();
        }
        return 0;
    }
    // The prefix test takes the whole requirement in one argument. -R=notarized without
    // --check-notarization has three arguments too, so it lands here, parses and is turned away by
    // its kind.
    if (args.size() == 3 && args[0] == "--verify" && args[1].rfind("-R=", 0) == 0) {
        const auto requirement = parseRequirement(std::string_view(args[1]).substr(3));
        if (!requirement) {
            std::cerr << "codesign: " << args[1].substr(3) << ": syntax error in requirement\n";
            return exitUsage;
        }
        if (requirement->kind != Requirement::developerTeam) {
            usage(); // the notarization requirement is only taken with --check-notarization
        }
        const auto verified = verifyOrReport(args[2], false);
        if (!verified) {
            return exitInvalid;
        }
        if (!meetsTeamRequirement(*verified->signature, requirement->teamIdentifier)) {
            requirementFailed();
        }
        return 0;
    }
    usage();
}
