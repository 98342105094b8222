// An auditor view model over fakes: the test steps the scan, signature and uninstall workers
// and the main queue by hand.
#pragma once

#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include "tests/support/app/AuditorFakes.hpp"
#include "tests/support/app/FakeServices.hpp"

#include <string>
#include <vector>

namespace bramlet::test {

struct AuditorFixture {
    FakeServices fakes;
    FakeAuditorBackends fake;
    PluginAuditorViewModel model{fakes.services(), fake.backends()};

    // Runs the queued scan and applies its result.
    void finishScan() {
        fakes.workers.runNext("scan");
        fakes.mainThread.runAll();
    }
    // Scans once and shows these plug-ins.
    void load(std::vector<vessik::AuditedPlugin> plugins) {
        fake.scanResults = {std::move(plugins)};
        model.refresh();
        finishScan();
    }
    std::vector<std::string> visibleNames() const {
        std::vector<std::string> names;
        for (const vessik::AuditedPlugin& plugin : model.visiblePlugins()) {
            names.push_back(plugin.name);
        }
        return names;
    }
};

} // namespace bramlet::test
