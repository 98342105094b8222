/*
 * Runs the signing tools and turns their exit codes and reports into a signer, an identity or a
 * status. A bundle has to pass codesign's verification before its report is read, unless the
 * caller skips that step. A Team ID found in a report is only a claim until codesign confirms it
 * against a requirement built from it. The assess functions throw on failure, bundleIdentity puts
 * the failure into its result, and signatureStatus lowers the status. requireSameProduct compares
 * two identities and refuses when either is incomplete.
 */
#include "Vessik/inspection/TrustInspector.hpp"

#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/TextLines.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/base/Versioning.hpp"

#include <vector>

namespace vessik::TrustInspector {
namespace fs = std::filesystem;

namespace {

// The preview's and the runner's checks may take long on large bundles.
constexpr double strictTimeout = 900;
constexpr double identityTimeout = 120;

constexpr std::string_view signerPrefix = "Authority=Developer ID Application:";
constexpr std::string_view teamPrefix = "TeamIdentifier=";
constexpr std::string_view installerPhrase = "Developer ID Installer:";

fs::path codesign() {
    return PluginConstants::toolPath(PluginConstants::codesignPath);
}

// --deep takes the code nested inside the bundle into the check as well.
std::vector<std::string> deepVerification(const fs::path& item) {
    return {"--verify", "--deep", item.string()};
}
// The "=" after -R marks the rest as requirement text; without it codesign would look for a file
// of that name.
std::vector<std::string> notarizationCheck(const fs::path& item) {
    return {"--verify", "-R=notarized", "--check-notarization", item.string()};
}
// codesign writes this report to standard error, which is why callers read stderrText. The second
// "v" is what adds the Authority lines that signerName looks for.
std::vector<std::string> identityReport(const fs::path& item) {
    return {"-dvv", item.string()};
}

// A nonzero exit code comes back in the output instead of as an exception, so a caller that needs
// the verdict must test it.
Subprocess::Output runCodesign(const std::vector<std::string>& arguments, double timeout) {
    return Subprocess::run(codesign(), arguments, timeout, Subprocess::defaultEnvironment());
}

// Besides keeping quotes and spaces out of the requirement text, this rejects the "not set" that
// codesign prints for a signature without a team.
bool isTeamIdentifier(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// Keeps the bundle ID beside the problem, so that requireSameProduct can still compare it when the
// signature part failed.
BundleIdentity failed(std::optional<std::string> bundleID, std::string problem) {
    return BundleIdentity{std::move(bundleID), std::nullopt, std::move(problem)};
}

void collectReasons(std::string_view label, const BundleIdentity& identity,
                    std::vector<std::string>& reasons) {
    if (!identity.bundleID) {
        reasons.push_back("the " + std::string(label) + " has no readable bundle ID");
    }
    if (!identity.teamID) {
        // The problem text completes a sentence, as in "the new copy's signature has no Team ID",
        // so new problem texts must fit after the possessive.
        reasons.push_back("the " + std::string(label) + "'s " +
                          (identity.problem.empty() ? "Team ID is missing" : identity.problem));
    }
}

} // namespace

std::optional<std::string> teamIdentifier(std::string_view report) {
    for (const std::string& line : TextLines::nonEmptyLines(report)) {
        const std::string trimmed = TextLines::trimmedHorizontalSpace(line);
        if (!trimmed.starts_with(teamPrefix)) {
            continue;
        }
        std::string value = trimmed.substr(teamPrefix.size());
        // A line with an unusable value does not end the search; a later valid one still counts.
        if (isTeamIdentifier(value)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> signerName(std::string_view report) {
    for (const std::string& line : TextLines::nonEmptyLines(report)) {
        if (line.starts_with(signerPrefix)) {
            return line.substr(std::string_view("Authority=").size());
        }
    }
    return std::nullopt;
}

std::optional<std::string> teamRequirementArgument(std::string_view teamID) {
    if (!isTeamIdentifier(teamID)) {
        return std::nullopt;
    }
    // "anchor apple generic" ties the certificate chain to Apple's root. Without it, a certificate
    // from elsewhere that carries the same organisational unit would satisfy the rest.
    return "-R=anchor apple generic and certificate leaf[subject.OU] = \"" + std::string(teamID) +
           "\"";
}

std::string assessBundle(const fs::path& bundle) {
    try {
        // This check must come before the notarization check: the second message says "Signed",
        // which holds only once this one has passed.
        Subprocess::runChecked(codesign(), deepVerification(bundle), strictTimeout);
    } catch (const PluginProblem& problem) {
        throw PluginProblem(
            "Unsigned, or changed since it was signed. Drag it manually if you trust it. " +
            problem.message());
    }
    try {
        Subprocess::runChecked(codesign(), notarizationCheck(bundle), strictTimeout);
    } catch (const PluginProblem& problem) {
        throw PluginProblem(
            "Signed but not notarized by Apple. Drag it manually if you trust it. " +
            problem.message());
    }
    std::string report;
    try {
        report = runCodesign(identityReport(bundle), identityTimeout).stderrText();
    } catch (const PluginProblem&) {
        // Losing the report only loses the signer's name.
    }
    return signerName(report).value_or("Signed and notarized");
}

std::string assessPackage(const fs::path& package) {
    const std::string report =
        Subprocess::runChecked(PluginConstants::toolPath(PluginConstants::pkgutilPath),
                               {"--check-signature", package.string()}, strictTimeout);
    // The pkgutil report is used only after spctl has accepted the package too; a failure of
    // either leaves by exception.
    Subprocess::runChecked(PluginConstants::toolPath(PluginConstants::spctlPath),
                           {"--assess", "--type", "install", package.string()}, strictTimeout);
    for (const std::string& line : TextLines::nonEmptyLines(Subprocess::decodeText(report))) {
        std::string trimmed = TextLines::trimmedHorizontalSpace(line);
        if (trimmed.find(installerPhrase) != std::string::npos) {
            return trimmed;
        }
    }
    return "Passed macOS installer assessment";
}

BundleIdentity bundleIdentity(const fs::path& bundle, bool skipDeepVerification) {
    // Read before the signature steps so that every failure below can still carry it.
    std::optional<std::string> bundleID = Versioning::infoPlistValue(bundle, "CFBundleIdentifier");
    // Skipping leaves out only the deep pass; the requirement check further down still verifies
    // the bundle.
    if (!skipDeepVerification) {
        try {
            Subprocess::runChecked(codesign(), deepVerification(bundle), strictTimeout);
        } catch (const PluginProblem&) {
            return failed(std::move(bundleID), "signature is missing or invalid");
        }
    }
    std::string report;
    try {
        report = runCodesign(identityReport(bundle), identityTimeout).stderrText();
    } catch (const PluginProblem&) {
        return failed(std::move(bundleID), "signature could not be read");
    }
    const std::optional<std::string> team = teamIdentifier(report);
    // teamIdentifier returns only values that pass the same character test, so the requirement is
    // absent exactly when the team is, and *team can be read below.
    const std::optional<std::string> requirement =
        team ? teamRequirementArgument(*team) : std::nullopt;
    if (!requirement) {
        return failed(std::move(bundleID), "signature has no Team ID");
    }
    try {
        // Here codesign itself evaluates the Team ID against the signature, where the report
        // merely displayed it.
        Subprocess::runChecked(codesign(), {"--verify", *requirement, bundle.string()},
                               strictTimeout);
    } catch (const PluginProblem&) {
        return failed(std::move(bundleID), "Team ID " + *team + " could not be verified");
    }
    return BundleIdentity{std::move(bundleID), team, {}};
}

void requireSameProduct(std::string_view name, const BundleIdentity& installed,
                        const BundleIdentity& replacement) {
    std::vector<std::string> reasons;
    collectReasons("installed copy", installed, reasons);
    collectReasons("new copy", replacement, reasons);
    // A missing ID already has its own reason from collectReasons, so only two present values are
    // compared. Two copies that both lack an ID are therefore refused, not taken as equal.
    if (installed.bundleID && replacement.bundleID &&
        *installed.bundleID != *replacement.bundleID) {
        reasons.push_back("bundle ID differs (installed " + *installed.bundleID + ", new " +
                          *replacement.bundleID + ")");
    }
    if (installed.teamID && replacement.teamID && *installed.teamID != *replacement.teamID) {
        reasons.push_back("Team ID differs (installed " + *installed.teamID + ", new " +
                          *replacement.teamID + ")");
    }
    if (reasons.empty()) {
        return;
    }
    std::string joined;
    for (const std::string& reason : reasons) {
        joined += (joined.empty() ? "" : ", ") + reason;
    }
    throw PluginProblem("Cannot confirm this is the same product as " + std::string(name) +
                        " \u2014 " + joined +
                        ". Compare them and replace it manually if you are sure.");
}

SignatureCheck signatureStatus(const fs::path& bundle, const StatusTimeouts& timeouts) {
    try {
        // An exit code other than 0 and a run that throws, such as one that cannot finish, both
        // end as unsignedOrInvalid.
        if (runCodesign(deepVerification(bundle), timeouts.verification).exitCode != 0) {
            return {SignatureStatus::unsignedOrInvalid, std::nullopt};
        }
    } catch (const PluginProblem&) {
        return {SignatureStatus::unsignedOrInvalid, std::nullopt};
    }
    // Read before the notarization check so that both remaining results can carry the signer.
    std::optional<std::string> signer;
    try {
        signer =
            signerName(runCodesign(identityReport(bundle), timeouts.identityReport).stderrText());
    } catch (const PluginProblem&) {
        // No report, no signer; the status still stands.
    }
    try {
        if (runCodesign(notarizationCheck(bundle), timeouts.notarization).exitCode == 0) {
            return {SignatureStatus::signedNotarized, signer};
        }
    } catch (const PluginProblem&) {
        // A notarization check that cannot finish leaves a valid signature, not an invalid one.
    }
    return {SignatureStatus::signedOnly, signer};
}

} // namespace vessik::TrustInspector
