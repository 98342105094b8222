// The batch screen alone in a shown window, over a view model whose previews, runs, workers and
// main thread are fakes stepped by hand: what the screen's tests and its benchmark stand on.
// Rebuilds are flushed with settle(), as the next event-loop turn would run them.
#pragma once

#include "app/batch/BatchInstallerView.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "tests/support/app/FakeBatchCoordinator.hpp"
#include "tests/support/app/FakePreviewBuilder.hpp"
#include "tests/support/app/FakeServices.hpp"
#include "tests/support/ui/UiEvents.hpp"

#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace bramlet::test {

struct BatchScreenWindow {
    explicit BatchScreenWindow(QSize size) {
        model = std::make_unique<BatchInstallerViewModel>(
            fakes.services(), BatchBackends{previews->builder(), coordinator});
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new BatchInstallerView(*model, fakes.services(), window.get());
        layout->addWidget(view);
        window->resize(size);
        window->show();
    }

    void settle() { test::settle(*view); }

    FakeServices fakes;
    std::shared_ptr<FakePreviewBuilder> previews = std::make_shared<FakePreviewBuilder>();
    std::shared_ptr<FakeBatchCoordinator> coordinator = std::make_shared<FakeBatchCoordinator>();
    std::unique_ptr<BatchInstallerViewModel> model;
    std::unique_ptr<QWidget> window; // destroyed before the view model it shows
    BatchInstallerView* view = nullptr;
};

} // namespace bramlet::test
