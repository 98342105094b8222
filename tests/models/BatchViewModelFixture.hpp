// The batch view model with every service faked and stepped by hand: scans run when the test
// runs the "scan" worker's job, runs when it runs the "install" worker's, closes when it runs
// the "closer" worker's, and nothing reaches the view model before the test runs the main queue.
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "tests/support/app/FakeBatchCoordinator.hpp"
#include "tests/support/app/FakePreviewBuilder.hpp"
#include "tests/support/app/FakeServices.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace bramlet::test {

inline QUrl fileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

// A plan of one VST3 bundle: not installed yet, installed at the version it brings, or with its
// only bundle switched off.
enum class Sample { newInstall, upToDate, deselected };
inline vessik::InstallPlan samplePlan(const std::string& label, Sample kind = Sample::newInstall) {
    vessik::InstallPlan plan;
    plan.id = vessik::Uuid::random();
    plan.label = label;
    plan.sourceItemName = label + ".pkg";
    plan.packagePath = "/Users/me/Downloads/" + label + ".pkg";
    vessik::BundleTarget target{.path = "/Library/Audio/Plug-Ins/VST3/" + label + ".vst3",
                                .format = vessik::PlugInFormat::vst3,
                                .targetVersion = "1.0"};
    if (kind == Sample::upToDate) {
        target.exists = true;
        target.currentVersion = "1.0";
    }
    if (kind == Sample::deselected) {
        target.selected = false;
    }
    plan.bundles.push_back(target);
    return plan;
}

inline vessik::BatchPreview previewOf(std::vector<vessik::InstallPlan> plans,
                                      std::vector<vessik::FlaggedItem> flagged = {}) {
    vessik::BatchPreview preview;
    preview.plans = std::move(plans);
    preview.flagged = std::move(flagged);
    return preview;
}

class BatchViewModelTest : public ::testing::Test {
protected:
    BatchViewModelTest() { makeViewModel(); }

    void makeViewModel() {
        model = std::make_unique<BatchInstallerViewModel>(fakes.services(), previews->builder(),
                                                          coordinator);
        QObject::connect(model.get(), &Observable::willChange,
                         [this](const char* property) { announced.emplace_back(property); });
    }

    // Queues the inputs and lets the scan answer with `preview`.
    void scanTo(vessik::BatchPreview preview, std::vector<std::string> inputs = {"/in/A.pkg"}) {
        previews->willAnswer(FakePreviewBuilder::returning(std::move(preview)));
        std::vector<QUrl> urls;
        for (const auto& input : inputs) {
            urls.push_back(fileUrl(input));
        }
        model->addInputs(urls, true);
        runScan();
    }

    void runScan() {
        fakes.workers.runAll("scan");
        fakes.mainThread.runAll();
    }

    FakeServices fakes;
    std::shared_ptr<FakePreviewBuilder> previews = std::make_shared<FakePreviewBuilder>();
    std::shared_ptr<FakeBatchCoordinator> coordinator = std::make_shared<FakeBatchCoordinator>();
    std::unique_ptr<BatchInstallerViewModel> model;
    std::vector<std::string> announced;
};

} // namespace bramlet::test
