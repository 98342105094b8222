// Signature checks on request: one plug-in, or every visible unchecked plug-in in turn.
#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include <QPointer>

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
    const QPointer<PluginAuditorViewModel> self(this);
    singleCheckWorker_->submit([self, pluginID, bundle = entry->locations.front().url(),
                                check = backends_.signatureStatus, &poster = services_.mainThread] {
        const SignatureCheck result = check(bundle);
        poster.post([self, pluginID, result] {
            if (self) {
                self->singleChecks_.erase(pluginID);
                self->storeSignature(pluginID, result);
            }
        });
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
    const QPointer<PluginAuditorViewModel> self(this);
    visibleCheckWorker_->submit(
        [self, targets, next, check = backends_.signatureStatus, &poster = services_.mainThread] {
            const SignatureCheck result = check((*targets)[next].bundle);
            poster.post([self, targets, next, result] {
                if (!self) {
                    return;
                }
                self->storeSignature((*targets)[next].id, result);
                self->verifiedSignatureCount.set(self->verifiedSignatureCount() + 1);
                self->checkNextVisible(targets, next + 1);
            });
        });
}

} // namespace bramlet
