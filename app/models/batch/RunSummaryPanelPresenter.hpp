// The run summary of the batch screen after a run: its tone, symbol and headline, the error, the
// notes and a bullet for each warning.
#pragma once

#include "app/models/Tint.hpp"

#include "Vessik/batch/PostInstallSummary.hpp"
#include "Vessik/model/Finding.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace bramlet::RunSummaryPanelPresenter {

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

} // namespace bramlet::RunSummaryPanelPresenter
