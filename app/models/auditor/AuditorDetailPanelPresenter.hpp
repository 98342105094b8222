// The detail panel of the selected plug-in: its version text, signature badge, duplicate line,
// vendor buttons and the parts of each copy's row.
#pragma once

#include "app/models/Tint.hpp"

#include "Vessik/model/AuditModels.hpp"

#include <QString>

#include <optional>
#include <string>

namespace bramlet::AuditorDetailPanelPresenter {

QString version(const std::optional<std::string>& version); // the version, or "No version"

struct Badge {
    QString text;
    Tint tint;
    QString symbol;
    friend bool operator==(const Badge&, const Badge&) = default;
};

// None while unchecked; otherwise the signer's name (or the status) in green, blue or red.
std::optional<Badge> signatureBadge(vessik::SignatureStatus status,
                                    const std::optional<std::string>& signer);

// "Check Signature" shows only while the plug-in is unchecked.
bool showsCheckSignature(vessik::SignatureStatus status);

// The orange line under the header when the scan found a duplicate copy.
std::optional<QString> duplicateLine(const std::optional<std::string>& warning);

QString openManagerTitle(const std::string& managerName); // "Open <name>"
QString checkSignatureTitle();
QString vendorPortalTitle();
QString uninstallTitle(); // "Uninstall…"
QString revealTitle();    // "Reveal in Finder"
QString removeTitle();

// A copy's row: its scope, its version ("v1.2") and size when it has them.
QString scope(vessik::InstallScope scope);
std::optional<QString> copyVersion(const std::optional<std::string>& version);

} // namespace bramlet::AuditorDetailPanelPresenter
