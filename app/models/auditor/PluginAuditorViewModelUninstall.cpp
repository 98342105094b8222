// Uninstalling: the request that opens the sheet, the confirmation, the moves to the Trash and
// the privileged run for system copies, and the banner that reports the outcome.
#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include "Vessik/base/TextLines.hpp"

#include <algorithm>
#include <exception>

namespace bramlet {

using vessik::AuditedBundleLocation;
using vessik::AuditedPlugin;

namespace {

// Gives "Moved 1 user copy to Trash." for 1 and "Moved 3 user copies to Trash." for 3. Callers
// skip it for 0.
std::string trashSentence(std::size_t moved) {
    return "Moved " + std::to_string(moved) +
           (moved == 1 ? " user copy to Trash." : " user copies to Trash.");
}

} // namespace

void PluginAuditorViewModel::requestRemoval(const std::string& pluginName,
                                            const AuditedBundleLocation& location) {
    if (isUninstalling()) {
        return;
    }
    pendingUninstall.set(PendingUninstall::forCopy(pluginName, location));
}

void PluginAuditorViewModel::requestUninstall(const std::string& pluginID) {
    if (isUninstalling()) {
        return;
    }
    const auto entry =
        std::find_if(plugins().begin(), plugins().end(),
                     [&](const AuditedPlugin& plugin) { return plugin.id == pluginID; });
    // The id may have left the list through a rescan, and a plug-in without locations has nothing
    // to remove; neither opens the sheet.
    if (entry == plugins().end() || entry->locations.empty()) {
        return;
    }
    pendingUninstall.set(PendingUninstall::forPlugin(*entry));
}

void PluginAuditorViewModel::confirmUninstall(PendingUninstall pending) {
    if (isUninstalling()) {
        return;
    }
    pendingUninstall.set(std::nullopt);
    // Raised before the work is posted, so that a second confirmation or a new request arriving in
    // between is turned away. finishUninstall lowers it.
    isUninstalling.set(true);
    statusBannerMessage.set(std::nullopt);
    statusBannerIsError.set(false);
    // The removal starts in a later turn of the main thread, once the sheet has closed.
    postWhileAlive(services_.mainThread, this,
                   [this, pending = std::move(pending)] { performUninstall(pending); });
}

// Moves the user copies here on the main thread, then hands the system copies to the worker. Each
// way out leads to finishUninstall; a new early return must do the same, or isUninstalling stays
// true and later uninstalls are ignored.
void PluginAuditorViewModel::performUninstall(const PendingUninstall& pending) {
    std::vector<std::string> messages;
    std::size_t moved = 0;
    for (const AuditedBundleLocation& location : pending.userLocations()) {
        const std::optional<std::string> reason = services_.workspace.moveToTrash(location.url());
        // The first failure stops everything after it. If the second of three user copies fails,
        // the banner says that 1 was moved and why the second was not; the third and the system
        // copies are not tried.
        if (reason) {
            if (moved > 0) {
                messages.push_back(trashSentence(moved));
            }
            finishUninstall(std::move(messages), "Could not move " +
                                                     location.url().filename().string() +
                                                     " to Trash: " + *reason);
            return;
        }
        ++moved;
    }
    if (moved > 0) {
        messages.push_back(trashSentence(moved));
    }

    const std::vector<AuditedBundleLocation> system = pending.systemLocations();
    // With user copies alone the uninstall ends here, without the worker or an administrator
    // prompt.
    if (system.empty()) {
        finishUninstall(std::move(messages), std::nullopt);
        return;
    }
    std::vector<vessik::UninstallManifest::Target> targets;
    for (const AuditedBundleLocation& location : system) {
        targets.push_back({location.path, location.format});
    }
    // The runner's run waits for the administrator prompt and the runner: off the main thread.
    uninstalls_.submit([this, targets = std::move(targets), messages = std::move(messages),
                        run = backends_.runUninstall](const OwnedWorker::Reply& reply) mutable {
        std::optional<std::string> failure;
        // The exception is turned into text on the worker so that a reply is still sent. The
        // sentence about copies already in the Trash is kept in `messages` and shown ahead of the
        // failure.
        try {
            messages.push_back(run(targets));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        reply([this, messages = std::move(messages), failure = std::move(failure)] {
            finishUninstall(messages, failure);
        });
    });
}

void PluginAuditorViewModel::finishUninstall(std::vector<std::string> messages,
                                             std::optional<std::string> failure) {
    isUninstalling.set(false);
    // The failure goes last, after what did succeed. With neither failure nor messages, as for a
    // pending uninstall without copies, the banner stays empty as confirmUninstall left it.
    if (failure) {
        messages.push_back(std::move(*failure));
        statusBannerIsError.set(true);
        statusBannerMessage.set(vessik::TextLines::joined(messages, " "));
    } else if (!messages.empty()) {
        statusBannerIsError.set(false);
        statusBannerMessage.set(vessik::TextLines::joined(messages, " "));
    }
    // Also after a failure: the list shows what is really installed.
    refresh();
}

} // namespace bramlet
