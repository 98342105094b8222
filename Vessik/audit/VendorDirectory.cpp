/*
 * Turns a JSON list into an in-memory vendor table and answers lookups against it. The constructor
 * takes a caller's list or loads the bundled resource through readVendorList, which also filters
 * the download addresses, and the table does not change afterwards. Lookups return copies, so a
 * result does not depend on the directory's lifetime. A missing or undecodable list gives an empty
 * table, and lookups by identifier then find nothing.
 */
#include "Vessik/audit/VendorDirectory.hpp"

#include "Vessik/audit/AuditJson.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/ResourceBundle.hpp"
#include "Vessik/base/Text.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vessik {
namespace fs = std::filesystem;

namespace {

bool isWebAddress(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string scheme = Text::lowercased(url.substr(0, colon));
    return scheme == "http" || scheme == "https";
}

std::vector<VendorInfo> resourceVendors() {
    const auto file = ResourceBundle::resourcePath("vendors", "json");
    return file ? VendorDirectory::readVendorList(*file) : std::vector<VendorInfo>{};
}

} // namespace

VendorDirectory::VendorDirectory(std::optional<std::vector<VendorInfo>> vendors)
    : vendors_(vendors ? std::move(*vendors) : resourceVendors()) {}

const VendorDirectory& VendorDirectory::shared() {
    static const VendorDirectory directory;
    return directory;
}

std::vector<VendorInfo> VendorDirectory::readVendorList(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return {};
    }
    // With exceptions turned off, malformed text yields a discarded value, which is not an array
    // either, so the next test covers both cases.
    const auto document = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (!document.is_array()) {
        return {};
    }
    std::vector<VendorInfo> vendors;
    try {
        for (const auto& entry : document) {
            VendorInfo vendor = AuditJson::vendorInfoFromJson(entry);
            if (!isWebAddress(vendor.downloadsURL)) {
                vendor.downloadsURL.clear();
            }
            vendors.push_back(std::move(vendor));
        }
    } catch (const std::exception&) {
        return {}; // one bad entry empties the whole table
    }
    return vendors;
}

std::optional<VendorInfo>
VendorDirectory::vendorForBundleID(std::optional<std::string_view> bundleID) const {
    if (!bundleID) {
        return std::nullopt;
    }
    const std::string id = Text::lowercased(*bundleID);
    if (id.empty()) {
        return std::nullopt;
    }
    const VendorInfo* best = nullptr;
    std::size_t bestLength = 0;
    for (const VendorInfo& vendor : vendors_) {
        for (const std::string& prefix : vendor.bundleIDPrefixes) {
            const std::string p = Text::lowercased(prefix);
            const std::size_t length = Text::graphemeCount(p);
            // The strict comparison keeps the earlier vendor on a tie. For "com.acme.synth.au",
            // the prefix "com.acme.synth" (14) replaces "com.acme" (8), whichever comes first in
            // the table.
            if (id.starts_with(p) && (!best || length > bestLength)) {
                best = &vendor;
                bestLength = length;
            }
        }
    }
    return best ? std::optional<VendorInfo>(*best) : std::nullopt;
}

std::optional<fs::path> VendorDirectory::managerAppURL(const VendorInfo& vendor) const {
    for (const std::string& path : vendor.managerAppPaths) {
        // Absolute macOS paths ("/Applications/…") lie under the Mac root when simulated.
        const fs::path real = path.starts_with('/') ? Platform::macPath(path) : fs::path(path);
        // The error code keeps exists from throwing; a path that cannot be examined counts as
        // absent and the next one is tried.
        std::error_code ec;
        if (fs::exists(real, ec)) {
            return real;
        }
    }
    return std::nullopt;
}

} // namespace vessik
