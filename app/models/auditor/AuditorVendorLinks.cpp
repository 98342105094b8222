/*
 * Passes on a vendor's download page if it is a well-formed web address, and gives nothing
 * otherwise.
 */
#include "app/models/auditor/AuditorVendorLinks.hpp"

namespace bramlet {

std::optional<QUrl> vendorPortalUrl(const vessik::VendorInfo& vendor) {
    const std::optional<std::string> page = vendor.downloadsPage();
    if (!page) {
        return std::nullopt;
    }
    // Strict mode makes a malformed address invalid instead of mending it, so the check below
    // rejects it.
    const QUrl url(QString::fromStdString(*page), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

} // namespace bramlet
