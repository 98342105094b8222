// The batch screen's header bar: which add button, which action button (stop, rescan after a
// run, install) and what is enabled.
#pragma once

#include "Vessik/model/BatchPreview.hpp"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace bramlet::BatchHeaderBarPresenter {

struct ButtonLook {
    QString text;
    std::optional<QString> symbol;
    bool enabled = true;

    friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};

// The bar's fixed texts.
QString dropHint(); // "Drop installers, plugins, or folders anywhere in this window"
QString rescanTooltip();
QString clearTooltip();
QString skipUpToDateTitle();
QString skipFlaggedTitle();
QString logTitle();
QString exportTitle();

// "Add Installers…" with an empty queue, "Add More…" after the first item.
ButtonLook addButton(bool hasInputs, bool isInstalling);
// The tooltip of the input summary: every queued path, one per line, in queue order.
QString queuedPathsTooltip(const std::vector<QUrl>& inputs);
// Rescan and Clear queue.
bool queueButtonsEnabled(bool isScanning, bool isInstalling);
bool showsSkipFlagged(const vessik::BatchPreview* preview);
// Something to report: a log line or a preview.
bool exportReportEnabled(bool logIsEmpty, bool hasPreview);

enum class ActionKind { stop, rescan, install };

struct ActionInputs {
    bool isInstalling = false;
    bool stopRequested = false;
    bool hasSummary = false;
    std::size_t installableCount = 0;
    bool canInstall = false;
};

struct ActionButton {
    ActionKind kind = ActionKind::install;
    ButtonLook look;
};

// The stop button while a run is on, "Rescan" once a run has left its summary, else
// "Install (<n>)".
ActionButton actionButton(const ActionInputs& inputs);

} // namespace bramlet::BatchHeaderBarPresenter
