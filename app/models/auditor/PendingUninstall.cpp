/*
 * Builds uninstall requests, for one copy or for a whole plug-in, and splits their locations by
 * scope. A request owns copies of its locations, so a rescan while the sheet is open does not
 * alter what was asked.
 */
#include "app/models/auditor/PendingUninstall.hpp"

namespace bramlet {

using vessik::AuditedBundleLocation;
using vessik::InstallScope;

namespace {

// Keeps the given order and returns an empty list when nothing matches, which the sheet reads as
// no copies in that scope.
std::vector<AuditedBundleLocation> inScope(const std::vector<AuditedBundleLocation>& locations,
                                           InstallScope scope) {
    std::vector<AuditedBundleLocation> chosen;
    for (const AuditedBundleLocation& location : locations) {
        if (location.scope == scope) {
            chosen.push_back(location);
        }
    }
    return chosen;
}

} // namespace

// Filtered afresh on each call, so the result follows any change to locations.
std::vector<AuditedBundleLocation> PendingUninstall::userLocations() const {
    return inScope(locations, InstallScope::user);
}

std::vector<AuditedBundleLocation> PendingUninstall::systemLocations() const {
    return inScope(locations, InstallScope::system);
}

PendingUninstall PendingUninstall::forCopy(const std::string& pluginName,
                                           const AuditedBundleLocation& location) {
    std::string title = pluginName + " (" + std::string(vessik::textValue(location.format)) +
                        " in " + std::string(vessik::textValue(location.scope)) + ")";
    // The one location goes in as a list, so code that reads a request treats both kinds alike.
    return {vessik::Uuid::random(), std::move(title), {location}};
}

PendingUninstall PendingUninstall::forPlugin(const vessik::AuditedPlugin& plugin) {
    return {vessik::Uuid::random(), plugin.name, plugin.locations};
}

} // namespace bramlet
