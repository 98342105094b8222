// The auditor's screen alone in a shown window, over a view model whose scans, signature checks,
// uninstalls, workers and main thread are fakes stepped by hand: what the screen's tests and its
// benchmark stand on. Showing the window starts the first scan; finishScan() answers it.
#pragma once

#include "app/auditor/PluginAuditorView.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"

#include "tests/support/app/AuditorFakes.hpp"
#include "tests/support/app/FakeServices.hpp"
#include "tests/support/ui/UiEvents.hpp"

#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace bramlet::test {

struct AuditorScreenWindow {
    AuditorScreenWindow(QSize size, std::vector<vessik::AuditedPlugin> plugins) {
        fake.scanResults = {std::move(plugins)};
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PluginAuditorView(model, &window);
        layout->addWidget(view);
        window.resize(size);
        window.show();
    }

    // The running scan answers and its list is shown.
    void finishScan() {
        fakes.workers.runNext("scan");
        fakes.mainThread.runAll();
        settle();
    }
    void settle() { test::settle(*view); }

    FakeServices fakes;
    FakeAuditorBackends fake;
    PluginAuditorViewModel model{fakes.services(), fake.backends()};
    QWidget window; // destroyed before the view model it shows
    PluginAuditorView* view = nullptr;
};

} // namespace bramlet::test
