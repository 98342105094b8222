// Which vendor download page the detail panel's "Vendor Portal" may open.
#pragma once

#include "Vessik/model/AuditModels.hpp"

#include <QUrl>

#include <optional>

namespace bramlet {

// The vendor's download page when it is a valid http or https address with a host; any other
// scheme (file, javascript, a custom handler) is never handed to the desktop.
std::optional<QUrl> vendorPortalUrl(const vessik::VendorInfo& vendor);

} // namespace bramlet
