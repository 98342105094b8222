// Drives the batch screen as a user does, on the offscreen platform with a real event loop, the
// library's preview and the real coordinator, for the end-to-end test that runs it as the
// unprivileged user:
//   batch_screen_driver <application bundle> <screenshot folder> <report path> <input>...
// It switches AAX and CLAP off in the formats bar, drops the inputs on the window, reads the
// preview off the screen, confirms with Return in the sheet, waits for the run to end, reads the
// summary, exports the report to <report path> and prints one JSON object of what it read.
#include "app/batch/BatchInstallerView.hpp"
#include "app/batch/ConfirmationSheet.hpp"
#include "app/batch/PlanRowWidget.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "app/ui/ElidedLabel.hpp"
#include "app/ui/PillBadge.hpp"
#include "app/ui/Symbols.hpp"

#include "tests/support/app/DriverServices.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using namespace bramlet;

// Turns the event loop while `busy` holds, for at most ten minutes.
template <typename Busy> bool waitWhile(Busy busy) {
    // A steady clock keeps the limit right even if the system time is changed during a long run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (busy()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // One more turn, for the coalesced rebuilds.
    QApplication::processEvents();
    // The second turn delivers what the handlers of the first may have posted.
    QApplication::processEvents();
    return true;
}

// Finds the named widget at any depth below `root`. An ElidedLabel is asked for its full text, so
// a narrow window cannot shorten what the report says. A missing widget yields a marker such as
// "<missing planLabel>" instead of a failure, so the rest of the screen is still read.
std::string text(const QWidget* root, const char* name) {
    if (const auto* elided = root->findChild<ElidedLabel*>(name)) {
        return elided->fullText().toStdString();
    }
    if (const auto* label = root->findChild<QLabel*>(name)) {
        return label->text().toStdString();
    }
    if (const auto* button = root->findChild<QAbstractButton*>(name)) {
        return button->text().toStdString();
    }
    return "<missing " + std::string(name) + ">";
}

// Does nothing if the button is missing or disabled. The single turn afterwards runs what is
// already queued but does not wait for longer work; callers use waitWhile for that.
void click(QWidget* root, const char* name) {
    if (auto* button = root->findChild<QAbstractButton*>(name)) {
        button->click();
    }
    QApplication::processEvents();
}

// Serves the preview and the summary alike, as both are read from the widgets named "planRow".
nlohmann::json rows(const QWidget* view) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto* row : view->findChildren<PlanRowWidget*>("planRow")) {
        // Made an array explicitly, so that a row without target lines reports [] and not null.
        nlohmann::json lines = nlohmann::json::array();
        for (const auto* line : row->findChildren<QLabel*>("targetLine")) {
            lines.push_back(line->text().toStdString());
        }
        const auto* badge = row->findChild<PillBadge*>("planBadge");
        // A row without a badge reports an empty string, whereas a missing label shows the marker
        // from text().
        list.push_back({{"id", row->property("planID").toString().toStdString()},
                        {"label", text(row, "planLabel")},
                        {"badge", badge ? badge->text().toStdString() : ""},
                        {"targetLines", lines}});
    }
    return list;
}

void screenshot(QWidget& window, const fs::path& folder, const char* state) {
    QApplication::processEvents();
    window.grab().save(QString::fromStdString((folder / (std::string(state) + ".png")).string()),
                       "PNG");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: batch_screen_driver <application bundle> <screenshot folder> "
                     "<report path> <input>...\n";
        return 64;
    }
    // Has to come before the QApplication, which picks its platform plug-in on construction. A
    // platform already set by the caller stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const fs::path shots = argv[2];
    test::DriverServices driverServices;
    // The path is set up front because the click on the export button carries none.
    driverServices.panels.saveAnswer = fs::path(argv[3]);
    const AppServices services = driverServices.services();

    nlohmann::json out;
    {
        // Declared before the window and so destroyed after it, since the view inside the window
        // is handed this model.
        BatchInstallerViewModel model(services, systemBatchBackends(fs::path(argv[1])));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new BatchInstallerView(model, services, &window);
        layout->addWidget(view);
        window.resize(1100, 820);
        window.show();
        QApplication::processEvents();

        // Both formats go off before the drop, so the inputs are queued with them already off.
        click(view, "formatToggle.AAX");
        click(view, "formatToggle.CLAP");

        // The drag and drop events only point to this data, so it has to outlive both.
        QMimeData dropped;
        QList<QUrl> urls;
        for (int i = 4; i < argc; ++i) {
            urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
        }
        dropped.setUrls(urls);
        // sendEvent delivers each event before it returns, so its accepted flag can be read on the
        // next line. The drop is sent even if the drag was refused, and both answers are reported.
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &dropped, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        out["dragAccepted"] = enter.isAccepted();
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &dropped, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        out["dropAccepted"] = drop.isAccepted();

        // After a timeout this is false and the driver still goes on, reporting whatever the
        // screen shows.
        out["scanEnded"] = waitWhile([&] { return model.isScanning(); });
        screenshot(window, shots, "batch-e2e-preview");
        out["scanError"] = model.scanError() ? nlohmann::json(*model.scanError()) : nullptr;
        out["queueHeadline"] = text(view, "installQueueHeadline");
        out["installButton"] = text(view, "actionButton");
        out["previewRows"] = rows(view);
        // Without a preview the "targets" key is left out altogether; a preview with no bundles
        // gives [].
        if (model.preview()) {
            nlohmann::json targets = nlohmann::json::array();
            for (const auto& plan : model.preview()->plans) {
                for (const auto& target : plan.bundles) {
                    // The plan's id is repeated in each entry because the list is flat. A target
                    // with no selection recorded counts as selected.
                    targets.push_back({{"plan", plan.id.toString()},
                                       {"path", target.path},
                                       {"version", target.targetVersion},
                                       {"selected", target.selected.value_or(true)}});
                }
            }
            out["targets"] = targets;
        }

        click(view, "actionButton");
        auto* sheet = view->findChild<ConfirmationSheet*>();
        // isVisible() also needs the window itself to be shown. Without a visible sheet no key is
        // sent.
        out["sheetShown"] = sheet != nullptr && sheet->isVisible();
        out["sheetTitle"] = sheet ? text(sheet, "sheetTitle") : "";
        if (sheet != nullptr && sheet->isVisible()) {
            QTest::keyClick(sheet, Qt::Key_Return);
        }
        // Read together with "runEnded": if no run started, the wait below returns true at once.
        out["runStarted"] = model.isInstalling();
        out["runEnded"] = waitWhile([&] { return model.isInstalling(); });
        screenshot(window, shots, "batch-e2e-summary");
        out["summaryHeadline"] = text(view, "runSummaryHeadline");
        if (const auto* symbol = view->findChild<QLabel*>("runSummarySymbol")) {
            out["summarySymbol"] = symbol->property(Symbols::property).toString().toStdString();
        }
        out["summaryRows"] = rows(view);
        out["warningBullets"] = nlohmann::json::array();
        for (const auto* bullet : view->findChildren<QLabel*>("warningBullet")) {
            out["warningBullets"].push_back(bullet->text().toStdString());
        }
        out["actionAfterRun"] = text(view, "actionButton");

        click(view, "exportReportButton");
        out["log"] = model.liveLogLines();
        // Closed while the model, its services and the application still exist.
        model.closeSessionAtQuit();
    }
    // Invalid UTF-8, possible in paths or log lines, is replaced, where the default handler would
    // throw and lose the whole report.
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    // Timeouts and missing widgets also end with 0; the caller has to judge by the JSON.
    return 0;
}
