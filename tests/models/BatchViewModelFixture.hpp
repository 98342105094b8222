// The batch view model with every service faked and stepped by hand: scans and the closes of
// replaced sessions run when the test runs the "scan" worker's jobs, runs when it runs the
// "install" worker's, and nothing reaches the view model before the test runs the main queue.
#pragma once

#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "tests/support/app/FakeBatchCoordinator.hpp"
#include "tests/support/app/FakePreviewBuilder.hpp"
#include "tests/support/app/FakeServices.hpp"

#include <algorithm>
#include <cstdio>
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

// Fixed plan identifiers, so case tables can name the plans their events are about.
inline vessik::Uuid planID(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *vessik::Uuid::parse(text);
}

// Runner events as the runner writes them.
namespace Events {
using Kind = vessik::RunnerEvent::Kind;
inline vessik::RunnerEvent of(Kind kind, std::optional<vessik::Uuid> plan = std::nullopt,
                              std::optional<std::string> message = std::nullopt) {
    vessik::RunnerEvent event;
    event.kind = kind;
    event.planID = plan;
    event.message = std::move(message);
    return event;
}
inline vessik::RunnerEvent started(vessik::Uuid plan, std::int64_t index) {
    auto event = of(Kind::planStarted, plan, "[" + std::to_string(index) + "] start");
    event.index = index;
    return event;
}
inline vessik::RunnerEvent succeeded(std::optional<vessik::Uuid> plan,
                                     std::optional<std::int64_t> verified,
                                     std::vector<vessik::Finding> findings = {},
                                     std::optional<bool> restart = std::nullopt) {
    auto event = of(Kind::planSucceeded, plan);
    event.verifiedCount = verified;
    event.unconfirmedFindings = std::move(findings);
    event.requiresRestart = restart;
    return event;
}
inline vessik::RunnerEvent completed(std::optional<std::int64_t> exitCode,
                                     std::optional<std::vector<vessik::Uuid>> plans,
                                     std::optional<std::string> message = std::nullopt) {
    auto event = of(Kind::batchCompleted, std::nullopt, std::move(message));
    event.exitCode = exitCode;
    event.completedPlanIDs = std::move(plans);
    return event;
}
} // namespace Events

inline vessik::Finding unconfirmedFinding(const std::string& name) {
    return {.kind = vessik::Finding::Kind::unconfirmed,
            .packageLabel = name,
            .format = vessik::PlugInFormat::vst3,
            .path = "/Library/Audio/Plug-Ins/VST3/" + name + ".vst3",
            .targetVersion = "1.0",
            .reason = "could not be read after installing",
            .step = "Check it by hand."};
}

class BatchViewModelTest : public ::testing::Test {
protected:
    BatchViewModelTest() { makeViewModel(); }

    void makeViewModel() {
        model = std::make_unique<BatchInstallerViewModel>(
            fakes.services(), BatchBackends{previews->builder(), coordinator});
        QObject::connect(model.get(), &Observable::willChange,
                         [this](const PublishedProperty* property) {
                             announced.emplace_back(property->name());
                         });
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

    // A scanned preview of plans with the identifiers planID(1), planID(2), ..., and a run of
    // the installable ones started.
    void startRun(std::vector<vessik::InstallPlan> plans) {
        for (std::size_t i = 0; i < plans.size(); ++i) {
            plans[i].id = planID(static_cast<int>(i) + 1);
        }
        scanTo(previewOf(std::move(plans)));
        model->startInstall();
        ASSERT_TRUE(model->isInstalling());
    }
    // Runs the coordinator and hands every event to the view model, leaving the end queued.
    void deliverEvents() {
        fakes.workers.runAll("install");
        while (fakes.mainThread.pending() > 1) {
            fakes.mainThread.runOne();
        }
    }
    void finishRun() {
        deliverEvents();
        fakes.mainThread.runAll();
    }
    // The live log after the two lines that start a run.
    std::vector<std::string> runLog() const {
        const auto& lines = model->liveLogLines();
        const auto start =
            std::find(lines.begin(), lines.end(),
                      std::string("=== Starting Privileged Batch "
                                  "Installation (") +
                          std::to_string(model->totalInstallCount()) + " package(s)) ===");
        return start == lines.end() ? std::vector<std::string>{}
                                    : std::vector<std::string>(start + 1, lines.end());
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
