// Whether the system trusts a package or a plug-in bundle, decided by the platform's own
// signing tools (codesign for bundles, pkgutil and spctl for packages) run through Subprocess.
// Stateless; every operation blocks for as long as its tools run.
#pragma once

#include "Vessik/model/AuditModels.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vessik::TrustInspector {

// The signer ("Developer ID Application: …") or "Signed and notarized"; throws PluginProblem
// "Unsigned, or changed since it was signed. …" or "Signed but not notarized by Apple. …"
// followed by the tool runner's message.
std::string assessBundle(const std::filesystem::path& bundle);

// The package-signature report's "Developer ID Installer:" line (trimmed, with any list
// number), else "Passed macOS installer assessment"; a failing tool's message passes through.
std::string assessPackage(const std::filesystem::path& package);

// The bundle's identifier and, only when the requirement check for exactly that Team ID
// passed, its Team ID; every failure is the `problem` text instead. Never throws.
BundleIdentity bundleIdentity(const std::filesystem::path& bundle, bool skipDeepVerification);

// Throws PluginProblem "Cannot confirm this is the same product as <name> — <reasons>. …"
// unless both identities carry the same bundle ID and Team ID.
void requireSameProduct(std::string_view name, const BundleIdentity& installed,
                        const BundleIdentity& replacement);

// The auditor's on-request check gives up sooner than the preview's.
struct StatusTimeouts {
    double verification = 60;
    double identityReport = 30;
    double notarization = 60;
};

struct SignatureCheck {
    SignatureStatus status = SignatureStatus::unchecked;
    std::optional<std::string> signer;
    friend bool operator==(const SignatureCheck&, const SignatureCheck&) = default;
};
// The auditor's on-request check. Never throws: tool failures lower the status.
SignatureCheck signatureStatus(const std::filesystem::path& bundle,
                               const StatusTimeouts& timeouts = {});

// The first valid (^[A-Z0-9]+$) "TeamIdentifier=" value of a codesign -dvv report.
std::optional<std::string> teamIdentifier(std::string_view report);

// The first report line that begins exactly with "Authority=Developer ID Application:", less
// its "Authority=" part.
std::optional<std::string> signerName(std::string_view report);

// The codesign requirement argument for a Team ID that passed the ^[A-Z0-9]+$ test; none for
// any other text, so nothing else can reach the requirement language.
std::optional<std::string> teamRequirementArgument(std::string_view teamID);

} // namespace vessik::TrustInspector
