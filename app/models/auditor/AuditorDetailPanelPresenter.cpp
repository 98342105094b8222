/*
 * Prepares the texts, badge and button titles of the detail panel from a plug-in's optional data.
 * Fixed wording goes through screenText() for translation, while versions, signer names and scopes
 * are inserted as they come. Where a part has nothing to show, the function returns no value, so
 * the caller can tell that from an empty text.
 */
#include "app/models/auditor/AuditorDetailPanelPresenter.hpp"

#include "app/models/ScreenText.hpp"

namespace bramlet::AuditorDetailPanelPresenter {

using vessik::SignatureStatus;

// The fallback depends on absence alone; a version that is present but empty stays an empty text.
QString version(const std::optional<std::string>& version) {
    return version ? QString::fromStdString(*version) : screenText("No version");
}

std::optional<Badge> signatureBadge(SignatureStatus status,
                                    const std::optional<std::string>& signer) {
    // With a signer the badge shows that name in place of the status, so tint and symbol are what
    // tell the two signed states apart: the same signer is green when notarized and blue when only
    // signed.
    const auto named = [&](const char* fallback) {
        return signer ? QString::fromStdString(*signer) : screenText(fallback);
    };
    switch (status) {
    case SignatureStatus::unchecked:
        return std::nullopt;
    case SignatureStatus::signedNotarized:
        return Badge{named("Signed & Notarized"), Tint::green, "checkmark.seal.fill"};
    case SignatureStatus::signedOnly:
        return Badge{named("Signed"), Tint::blue, "checkmark.shield"};
    case SignatureStatus::unsignedOrInvalid:
        break;
    }
    // The signer is ignored here, so a name is not displayed beside a signature that did not hold.
    return Badge{screenText("Unsigned / Invalid"), Tint::red, "xmark.shield"};
}

bool showsCheckSignature(SignatureStatus status) {
    return status == SignatureStatus::unchecked;
}

std::optional<QString> duplicateLine(const std::optional<std::string>& warning) {
    if (!warning) {
        return std::nullopt;
    }
    // The sentence is translated with its %1 still in place, and the warning is put in afterwards,
    // so the key does not vary with the data.
    return screenText("Shadowing / duplicate copy detected: %1. Your DAW may load an older copy "
                      "from ~/Library instead of /Library.")
        .arg(QString::fromStdString(*warning));
}

QString openManagerTitle(const std::string& managerName) {
    return screenText("Open %1").arg(QString::fromStdString(managerName));
}

QString checkSignatureTitle() {
    return screenText("Check Signature");
}

QString vendorPortalTitle() {
    return screenText("Vendor Portal");
}

QString uninstallTitle() {
    return screenText("Uninstall…");
}

QString revealTitle() {
    return screenText("Reveal in Finder");
}

QString removeTitle() {
    return screenText("Remove");
}

QString scope(vessik::InstallScope scope) {
    const std::string_view text = vessik::textValue(scope);
    return verbatim(text);
}

std::optional<QString> copyVersion(const std::optional<std::string>& version) {
    if (!version) {
        return std::nullopt;
    }
    // The prefix is added without translation, and a missing version gives no text rather than a
    // lone "v".
    return QStringLiteral("v") + QString::fromStdString(*version);
}

} // namespace bramlet::AuditorDetailPanelPresenter
