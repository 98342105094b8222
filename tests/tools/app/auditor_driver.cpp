// Drives the auditor's view model as the screen does, for end-to-end tests that run it as the
// unprivileged user on a Mac root:
//   auditor_driver <application bundle> list
//   auditor_driver <application bundle> remove <bundle path>
// "list" scans and prints {"plugins":[…]}. "remove" scans, asks to remove that one copy of its
// plug-in, confirms as the sheet's default button does, waits for the uninstall and the rescan
// that follows, and prints {"banner":…,"isError":…,"scans":…,"plugins":[…]}. Each plug-in is
// {"name":…,"paths":[…]}. The real scan, trust inspector, coordinator and Trash are used.
#include "app/coordinator/PrivilegedBatchCoordinator.hpp"
#include "app/models/QtMainThreadPoster.hpp"
#include "app/models/SystemClock.hpp"
#include "app/models/ThreadWorker.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "app/ui/DesktopWorkspace.hpp"

#include <QCoreApplication>

#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using bramlet::PluginAuditorViewModel;

// The desktop parts the uninstall never asks for.
struct NoAlerts final : bramlet::AlertPresenter {
    void dismiss() override {}
    int present(const bramlet::Alert&) override { return 0; }
};
struct NoPanels final : bramlet::FilePanels {
    std::vector<QUrl> chooseToOpen(const bramlet::OpenPanelRequest&) override { return {}; }
    std::optional<std::filesystem::path> chooseToSave(const bramlet::SavePanelRequest&) override {
        return std::nullopt;
    }
};
struct NoClipboard final : bramlet::Clipboard {
    void setText(const std::string&) override {}
};

void turnUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

nlohmann::json listed(const PluginAuditorViewModel& model) {
    nlohmann::json plugins = nlohmann::json::array();
    for (const vessik::AuditedPlugin& plugin : model.plugins()) {
        nlohmann::json paths = nlohmann::json::array();
        for (const vessik::AuditedBundleLocation& location : plugin.locations) {
            paths.push_back(location.path);
        }
        plugins.push_back({{"name", plugin.name}, {"paths", paths}});
    }
    return plugins;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3 || (std::string(argv[2]) == "remove" && argc < 4)) {
        std::cerr << "usage: auditor_driver <bundle> list | remove <bundle path>\n";
        return 64;
    }
    bramlet::PrivilegedBatchCoordinator coordinator{std::filesystem::path(argv[1])};
    bramlet::QtMainThreadPoster mainThread;
    bramlet::ThreadWorkerFactory workers;
    bramlet::SystemClock clock;
    NoAlerts alerts;
    NoPanels panels;
    NoClipboard clipboard;
    bramlet::DesktopWorkspace workspace;
    bramlet::AuditorBackends backends = bramlet::systemAuditorBackends(coordinator);
    int scans = 0;
    backends.scan = [scan = backends.scan, &scans] {
        ++scans; // on the scan worker, read only once the scan has come back
        return scan();
    };
    PluginAuditorViewModel model({mainThread, workers, clock, alerts, panels, clipboard, workspace},
                                 backends);

    model.screenDidAppear();
    turnUntil([&] { return !model.isScanning(); });
    if (std::string(argv[2]) == "list") {
        std::cout << nlohmann::json({{"plugins", listed(model)}}).dump() << std::endl;
        return 0;
    }

    const std::string path = argv[3];
    for (const vessik::AuditedPlugin& plugin : model.plugins()) {
        for (const vessik::AuditedBundleLocation& location : plugin.locations) {
            if (location.path == path) {
                model.requestRemoval(plugin.name, location);
            }
        }
    }
    if (!model.pendingUninstall()) {
        std::cout << nlohmann::json({{"error", "no such copy"}}).dump() << std::endl;
        return 1;
    }
    model.confirmUninstall(*model.pendingUninstall());
    turnUntil([&] { return !model.isUninstalling() && !model.isScanning(); });
    std::cout << nlohmann::json({{"banner", model.statusBannerMessage().value_or("")},
                                 {"isError", model.statusBannerIsError()},
                                 {"scans", scans},
                                 {"plugins", listed(model)}})
                     .dump()
              << std::endl;
    return 0;
}
