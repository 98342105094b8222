// An uninstall awaiting confirmation in the sheet. Each request gets a new id, so asking twice
// for the same copies opens a new sheet.
#pragma once

#include "Vessik/base/Uuid.hpp"
#include "Vessik/model/AuditModels.hpp"

#include <string>
#include <vector>

namespace bramlet {

struct PendingUninstall {
    vessik::Uuid id;
    std::string title;
    std::vector<vessik::AuditedBundleLocation> locations;

    // The copies in the user's Library (moved to the Trash) and in the system Library (handed to
    // the runner), each in the order of `locations`.
    std::vector<vessik::AuditedBundleLocation> userLocations() const;
    std::vector<vessik::AuditedBundleLocation> systemLocations() const;

    // One copy: "<name> (<format> in <scope>)", for example "Echo (VST3 in ~/Library)".
    static PendingUninstall forCopy(const std::string& pluginName,
                                    const vessik::AuditedBundleLocation& location);
    // The whole plug-in: its name and all its copies.
    static PendingUninstall forPlugin(const vessik::AuditedPlugin& plugin);

    friend bool operator==(const PendingUninstall& a, const PendingUninstall& b) {
        return a.id == b.id && a.title == b.title && a.locations == b.locations;
    }
};

} // namespace bramlet
