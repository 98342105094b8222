// The hooks that tie the delegate and the two view models together, set each time a main
// window appears and replacing the ones set before. Each holds its view model weakly (QPointer),
// so a hook never keeps a view model alive and does nothing once it is gone:
//
//   onTerminate         (delegate)        closes the batch screen's archive session, waiting for
//                                         a scan still running, before the process ends
//   isInstalling        (delegate)        the batch view model's isInstalling; false without it
//   onInstallDidFinish  (batch view model) rescans the installed plug-ins
//   installingWatch     (delegate)        closes the quit guard's alert once the run has ended
//
// A template over the two view models so the hooks are tested with small doubles; the program
// instantiates it with BatchInstallerViewModel and PluginAuditorViewModel.
#pragma once

#include "app/models/Observable.hpp"
#include "app/shell/BramletAppDelegate.hpp"

#include <QPointer>
#include <QTimer>

namespace bramlet {

template <typename BatchModel, typename AuditorModel>
void connectAppHooks(BramletAppDelegate& delegate, BatchModel& batch, AuditorModel& auditor) {
    const QPointer<BatchModel> weakBatch(&batch);
    const QPointer<AuditorModel> weakAuditor(&auditor);
    delegate.onTerminate = [weakBatch] {
        if (weakBatch) {
            weakBatch->closeSessionAtQuit();
        }
    };
    delegate.isInstalling = [weakBatch] { return weakBatch && weakBatch->isInstalling(); };
    // isInstalling is announced before it changes, so the delegate looks on the next turn.
    QObject::disconnect(delegate.installingWatch);
    delegate.installingWatch =
        QObject::connect(&batch, &Observable::willChange, &batch,
                         [&delegate, weakBatch](const PublishedProperty* property) {
                             if (weakBatch && property == &weakBatch->isInstalling) {
                                 QTimer::singleShot(0, weakBatch.data(), [&delegate] {
                                     delegate.installationStateChanged();
                                 });
                             }
                         });
    batch.onInstallDidFinish = [weakAuditor] {
        if (weakAuditor) {
            weakAuditor->refresh();
        }
    };
}

} // namespace bramlet
