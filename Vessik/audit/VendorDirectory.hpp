// The table of known plug-in vendors, read from the resource "vendors.json" of the library's
// resource bundle: a vendor name for a bundle identifier, the vendor's download page, and its
// manager application when one is installed. Immutable after construction; any thread may use it.
#pragma once

#include "Vessik/model/AuditModels.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vessik {

class VendorDirectory final {
public:
    // The given list; without one, the list read from the resource bundle.
    explicit VendorDirectory(std::optional<std::vector<VendorInfo>> vendors = std::nullopt);

    // The process-wide directory, read from the resource bundle on first use.
    static const VendorDirectory& shared();

    const std::vector<VendorInfo>& vendors() const { return vendors_; }

    // The vendor with the longest bundle-identifier prefix that the identifier begins with
    // (compared lower-cased; the earlier of equally long matches wins); none for an absent or
    // empty identifier.
    std::optional<VendorInfo> vendorForBundleID(std::optional<std::string_view> bundleID) const;

    // The first of the vendor's manager application paths that exists (links followed).
    std::optional<std::filesystem::path> managerAppURL(const VendorInfo& vendor) const;

    // A vendor list file: a JSON array of vendors in file order, or the empty list when the file
    // cannot be read or any entry cannot be decoded. A download page that is not http or https is
    // dropped, so the shipped data can open nothing but a web page.
    static std::vector<VendorInfo> readVendorList(const std::filesystem::path& file);

private:
    std::vector<VendorInfo> vendors_;
};

} // namespace vessik
