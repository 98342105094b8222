/*
 * Works out the text, symbol and enabled state of the header bar's controls from plain flags and
 * counts handed in by the caller. Nothing is stored here, so a changed state shows only when the
 * functions are called again.
 */
#include "app/models/batch/BatchHeaderBarPresenter.hpp"

#include "app/models/ScreenText.hpp"

#include <QStringList>

namespace bramlet::BatchHeaderBarPresenter {

QString dropHint() {
    return screenText("Drop installers, plugins, or folders anywhere in this window");
}

QString rescanTooltip() {
    return screenText("Rescan queued items");
}

QString clearTooltip() {
    return screenText("Clear queue");
}

QString skipUpToDateTitle() {
    return screenText("Skip Up-to-Date");
}

QString skipFlaggedTitle() {
    return screenText("Skip Flagged");
}

QString logTitle() {
    return screenText("Log");
}

QString exportTitle() {
    return screenText("Export Report");
}

ButtonLook addButton(bool hasInputs, bool isInstalling) {
    return {hasInputs ? screenText("Add More…") : screenText("Add Installers…"),
            "plus.rectangle.on.folder", !isInstalling};
}

QString queuedPathsTooltip(const std::vector<QUrl>& inputs) {
    QStringList paths;
    for (const QUrl& url : inputs) {
        paths << url.toLocalFile();
    }
    return paths.join(u'\n');
}

bool queueButtonsEnabled(bool isScanning, bool isInstalling) {
    // Stricter than the view model, whose rescan and clear are refused only during a run: here a
    // scan in progress disables the buttons too.
    return !isScanning && !isInstalling;
}

bool showsSkipFlagged(const vessik::BatchPreview* preview) {
    // The preview is null until a scan succeeds, so the null test must come before the list is
    // read.
    return preview != nullptr && !preview->flagged.empty();
}

bool exportReportEnabled(bool logIsEmpty, bool hasPreview) {
    // A failed scan leaves no preview, but the log lines it wrote are enough to enable the export.
    return !logIsEmpty || hasPreview;
}

ActionButton actionButton(const ActionInputs& inputs) {
    // The order of the tests sets the priority: a run in progress wins over a summary, and a
    // summary wins over the install button.
    if (inputs.isInstalling) {
        // After a stop request the kind stays stop, but the button is disabled and its text
        // changes, so the request can't be repeated from here.
        return {ActionKind::stop,
                {inputs.stopRequested ? screenText("Stopping After Current…")
                                      : screenText("Stop After Current Package"),
                 "stop.circle", !inputs.stopRequested}};
    }
    if (inputs.hasSummary) {
        return {ActionKind::rescan, {screenText("Rescan"), std::nullopt, true}};
    }
    // The count and the enabled state are independent: a count of 3 with canInstall false gives a
    // disabled "Install (3)".
    return {ActionKind::install,
            {screenText("Install (%1)").arg(static_cast<qulonglong>(inputs.installableCount)),
             "arrow.down.circle.fill", inputs.canInstall}};
}

} // namespace bramlet::BatchHeaderBarPresenter
