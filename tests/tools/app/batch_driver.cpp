// Drives the batch view model as the batch screen does, on a real event loop, with the library's
// preview and the real coordinator, for end-to-end tests that run it as the unprivileged user:
//   batch_driver <application bundle> <input>...
// It switches AAX and CLAP off, queues the inputs, waits for the preview, confirms the install
// when the view model allows it, waits for the end of the run, closes the session as the program
// does at quit and prints one JSON object with the preview's plans, every plan's final state,
// the summary, the live log and how often the install-finished hook ran.
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "Vessik/model/Finding.hpp"

#include "tests/support/app/DriverServices.hpp"

#include <QCoreApplication>

#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

namespace {

using bramlet::PlanExecutionState;

const char* caseName(PlanExecutionState::Case state) {
    switch (state) {
    case PlanExecutionState::Case::succeeded:
        return "succeeded";
    case PlanExecutionState::Case::failed:
        return "failed";
    case PlanExecutionState::Case::pending:
        return "pending";
    case PlanExecutionState::Case::skippedUpToDate:
        return "skippedUpToDate";
    case PlanExecutionState::Case::installing:
        return "installing";
    }
    return "?";
}

// Runs the event loop while `busy` holds, for at most ten minutes.
template <typename Busy> bool waitWhile(Busy busy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (busy()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

nlohmann::json findingsJson(const std::vector<vessik::Finding>& findings) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& finding : findings) {
        list.push_back(finding.displayName());
    }
    return list;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: batch_driver <application bundle> <input>...\n";
        return 64;
    }
    QCoreApplication app(argc, argv);
    bramlet::test::DriverServices driverServices;
    const bramlet::AppServices services = driverServices.services();

    nlohmann::json out;
    {
        bramlet::BatchInstallerViewModel model(
            services, bramlet::systemBatchBackends(std::filesystem::path(argv[1])));
        int hookCalls = 0;
        model.onInstallDidFinish = [&] { ++hookCalls; };
        model.setFormat(vessik::PlugInFormat::aax, false);
        model.setFormat(vessik::PlugInFormat::clap, false);
        std::vector<QUrl> inputs;
        for (int i = 2; i < argc; ++i) {
            inputs.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
        }
        model.addInputs(inputs, false);
        out["scanEnded"] = waitWhile([&] { return model.isScanning(); });
        out["scanError"] = model.scanError() ? nlohmann::json(*model.scanError()) : nullptr;
        out["plans"] = nlohmann::json::array();
        if (model.preview()) {
            for (const auto& plan : model.preview()->plans) {
                nlohmann::json targets = nlohmann::json::array();
                for (const auto& target : plan.bundles) {
                    targets.push_back({{"path", target.path},
                                       {"version", target.targetVersion},
                                       {"selected", target.selected.value_or(true)}});
                }
                out["plans"].push_back(
                    {{"id", plan.id.toString()}, {"label", plan.label}, {"targets", targets}});
            }
        }
        out["canInstall"] = model.canInstall();
        if (model.canInstall()) {
            model.startInstall();
            out["runEnded"] = waitWhile([&] { return model.isInstalling(); });
        }
        for (const auto& [id, state] : model.planStates()) {
            out["states"][id.toString()] = {{"case", caseName(state.state)},
                                            {"verifiedCount", state.verifiedCount},
                                            {"needsReview", state.needsReview},
                                            {"failureMessage", state.failureMessage}};
        }
        if (const auto& summary = model.postInstallSummary()) {
            out["summary"] = {
                {"completedCount", summary->completedCount},
                {"totalPlanned", summary->totalPlanned},
                {"verifiedVersionCount", summary->verifiedVersionCount},
                {"stoppedEarly", summary->stoppedEarly},
                {"errorMessage",
                 summary->errorMessage ? nlohmann::json(*summary->errorMessage) : nullptr},
                {"outstandingFindings", findingsJson(summary->outstandingFindings)},
                {"unconfirmedFindings", findingsJson(summary->unconfirmedFindings)},
                {"restartPackages", summary->restartPackages},
                {"copiedAnyAU", summary->copiedAnyAU},
            };
        }
        out["log"] = model.liveLogLines();
        out["hookCalls"] = hookCalls;
        out["hasActiveSession"] = model.hasActiveSession();
        model.closeSessionAtQuit();
    }
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return 0;
}
