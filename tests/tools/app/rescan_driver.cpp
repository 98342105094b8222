// Drives the batch view model as a hurried user does, on a real event loop with the library's
// preview and the real stand-ins:
//   rescan_driver <rounds> <input>...
// It queues the inputs, then for each round waits for the scan's preview and at once rescans or
// switches the CLAP format off or on (turn about), never waiting for the replaced session to
// close; then it waits for the last scan and closes the session as the program does at quit. It
// prints one JSON object with every preview the screen was shown, in order: each preview's plan
// labels and flagged items.
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include "tests/support/app/DriverServices.hpp"

#include <QCoreApplication>

#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Runs the event loop while `busy` holds, for at most five minutes, handing each newly shown
// preview to `seen`; false when the time ran out.
template <typename Busy, typename Seen> bool waitWhile(Busy busy, Seen seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (busy()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        seen();
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: rescan_driver <rounds> <input>...\n";
        return 64;
    }
    QCoreApplication app(argc, argv);
    bramlet::test::DriverServices driverServices;
    const bramlet::AppServices services = driverServices.services();

    nlohmann::json out;
    out["previews"] = nlohmann::json::array();
    {
        bramlet::BatchInstallerViewModel model(
            services, bramlet::BatchBackends{bramlet::libraryPreviewBuilder(), nullptr});
        // Held, so that the next preview cannot take its address.
        std::shared_ptr<const vessik::BatchPreview> lastSeen;
        const auto seen = [&] {
            const auto shown = model.preview();
            if (shown == nullptr || shown == lastSeen) {
                return;
            }
            lastSeen = shown;
            nlohmann::json preview;
            preview["plans"] = nlohmann::json::array();
            for (const auto& plan : shown->plans) {
                preview["plans"].push_back(plan.label);
            }
            preview["flagged"] = nlohmann::json::array();
            for (const auto& item : shown->flagged) {
                preview["flagged"].push_back(item.name + ": " + item.reason);
            }
            out["previews"].push_back(preview);
        };

        std::vector<QUrl> inputs;
        for (int i = 2; i < argc; ++i) {
            inputs.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
        }
        model.addInputs(inputs, false);
        const auto scanning = [&] { return model.isScanning(); };
        const int rounds = std::stoi(argv[1]);
        bool clapOn = true;
        bool ended = true;
        for (int round = 0; round < rounds && ended; ++round) {
            ended = waitWhile(scanning, seen);
            if (round % 2 == 0) {
                model.rescan();
            } else {
                clapOn = !clapOn;
                model.setFormat(vessik::PlugInFormat::clap, clapOn);
            }
        }
        out["scanEnded"] = ended && waitWhile(scanning, seen);
        out["scanError"] = model.scanError() ? nlohmann::json(*model.scanError()) : nullptr;
        model.closeSessionAtQuit();
    }
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return 0;
}
