// The preview panel of the batch screen: which blocks show and in which order, the notices, the
// install progress while a run is on and the run summary after it.
#pragma once

#include "app/models/Tint.hpp"

#include "Vessik/batch/PostInstallSummary.hpp"
#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/Finding.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace bramlet::PreviewPanelPresenter {

enum class Block {
    summaryTiles,
    installProgress,
    runSummary,
    flaggedNotice,
    lowDiskWarning,
    installQueue,
    flaggedSection,
    uninstallerSection,
    findingsSection,
    notHandled,
};

struct PanelInputs {
    bool isInstalling = false;
    bool hasSummary = false;
    bool hasUnresolvedFlags = false;
    bool hasAllowedNames = false;
};

// The blocks to show, top to bottom.
std::vector<Block> blocks(const vessik::BatchPreview& preview, const PanelInputs& inputs);

// Distinct bundle paths, compared without letter case, that the plans would verify (bundles
// switched off count nowhere).
std::int64_t verifyCount(const std::vector<vessik::InstallPlan>& installablePlans);

struct Notice {
    Tint tint = Tint::orange;
    QString symbol;
    QString text;

    friend bool operator==(const Notice&, const Notice&) = default;
};

Notice flaggedNotice();
Notice lowDiskWarning(const vessik::BatchPreview& preview);
// "Not handled: <names>".
QString notHandledText(const std::vector<std::string>& unhandledItems);

// "Installing <i> of <n>…".
QString progressTitle(std::int64_t currentIndex, std::int64_t total);
struct ProgressValue {
    double value = 0;
    double total = 1;

    friend bool operator==(const ProgressValue&, const ProgressValue&) = default;
};
// The finished plans before the running one, out of at least one.
ProgressValue progressValue(std::int64_t currentIndex, std::int64_t total);
QString progressFootnote();

struct RunSummaryLook {
    Tint tone = Tint::green;
    QString symbol;
    QString headline; // shown verbatim
    std::optional<QString> errorText;
    std::optional<QString> auNote;
    std::optional<QString> restartText;
    std::vector<QString> warningBullets; // outstanding findings, then unconfirmed ones
};

RunSummaryLook runSummary(const vessik::PostInstallSummary& summary);

// "• " and the finding's line in its after-the-run wording.
QString findingBullet(const vessik::Finding& finding);

} // namespace bramlet::PreviewPanelPresenter
