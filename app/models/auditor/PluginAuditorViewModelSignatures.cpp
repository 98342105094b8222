// Signature checks on request: one plug-in, or every visible unchecked plug-in in turn.
#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include <algorithm>

namespace bramlet {

using vessik::AuditedPlugin;
using vessik::TrustInspector::SignatureCheck;

void PluginAuditorViewModel::storeSignature(const std::string& id, const SignatureCheck& check) {
    // The list may have been rescanned meanwhile: the result goes to the entry with this id now.
    const auto entry = std::find_if(plugins().begin(), plugins().end(),
                                    [&](const AuditedPlugin& plugin) { return plugin.id == id; });
    if (entry == plugins().end()) {
        return;
    }
    const std::size_t index = static_cast<std::size_t>(entry - plugins().begin());
    plugins.update([&](std::vector<AuditedPlugin>& list) {
        list[index].signatureStatus = check.status;
        list[index].signerName = check.signer;
    });
}

void PluginAuditorViewModel::verifySignature(const std::string& pluginID) {
    const auto entry =
        std::find_if(plugins().begin(), plugins().end(),
                     [&](const AuditedPlugin& plugin) { return plugin.id == pluginID; });
    if (entry == plugins().end() || entry->locations.empty() || singleChecks_.contains(pluginID)) {
        return;
    }
    singleChecks_.insert(pluginID);
    singleCheckWorker_.run([bundle = entry->locations.front().url(),
                            check = backends_.signatureStatus] { return check(bundle); },
                           [this, pluginID](const SignatureCheck& result) {
                               singleChecks_.erase(pluginID);
                               storeSignature(pluginID, result);
                           });
}

void PluginAuditorViewModel::verifyVisibleSignatures() {
    if (isVerifyingSignatures()) {
        return;
    }
    auto targets = std::make_shared<std::vector<SignatureTarget>>();
    for (std::size_t row : visibleRows()) {
        const AuditedPlugin& plugin = plugins()[row];
        if (plugin.signatureStatus == vessik::SignatureStatus::unchecked &&
            !plugin.locations.empty()) {
            targets->push_back({plugin.id, plugin.locations.front().url()});
        }
    }
    if (targets->empty()) {
        return;
    }
    isVerifyingSignatures.set(true);
    verifiedSignatureCount.set(0);
    checkNextVisible(std::move(targets), 0);
}

// One target per job, and the next job only once the previous result is stored: the tools never
// run twice at once, and a rescan between two checks is seen by the next one.
void PluginAuditorViewModel::checkNextVisible(std::shared_ptr<std::vector<SignatureTarget>> targets,
                                              std::size_t next) {
    if (next >= targets->size()) {
        isVerifyingSignatures.set(false);
        return;
    }
    visibleCheckWorker_.run([bundle = (*targets)[next].bundle,
                             check = backends_.signatureStatus] { return check(bundle); },
                            [this, targets, next](const SignatureCheck& result) {
                                storeSignature((*targets)[next].id, result);
                                verifiedSignatureCount.set(verifiedSignatureCount() + 1);
                                checkNextVisible(targets, next + 1);
                            });
}

} // namespace bramlet
