// The preview panel of the batch screen: which blocks show and in which order, the notices and
// what is not handled. The install progress and the run summary have presenters of their own.
#pragma once

#include "app/models/Tint.hpp"

#include "Vessik/model/BatchPreview.hpp"
#include "Vessik/model/InstallPlan.hpp"

#include <QString>

#include <cstdint>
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

} // namespace bramlet::PreviewPanelPresenter
