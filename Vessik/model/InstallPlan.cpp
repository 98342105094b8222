/*
 * Derives a target's identity and display name from its path, and hashes choice settings.
 */
#include "Vessik/model/InstallPlan.hpp"

#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Text.hpp"

namespace vessik {

// Only the path is lower-cased; version and component keep their case.
std::string BundleTarget::id() const {
    return Text::lowercased(path) + "|" + targetVersion + "|" + componentID;
}

std::string BundleTarget::displayName() const {
    return std::string(PathText::lastPathComponent(path));
}

} // namespace vessik

std::size_t
std::hash<vessik::ChoiceSetting>::operator()(const vessik::ChoiceSetting& setting) const noexcept {
    // Ids that are canonically equal must hash alike, or a set would hold both.
    const std::size_t text = vessik::Text::canonicalHash(setting.id);
    return text ^ (std::hash<bool>{}(setting.selected) + 0x9e3779b97f4a7c15ULL + (text << 6) +
                   (text >> 2));
}
